// Codec configuration records as found in files: the first input byte picks AVC or HEVC, the
// rest is the record. Any record either parses or throws one of the documented exceptions.
#include "QTConfigurationRecords.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<unsigned char> record(data + 1, data + size);
    try {
        if (data[0] & 1) {
            VynQTMovie::HEVCConfigurationRecordDeserialiser d;
            d.deserialise(record);
            if (d.getVPSNals().size() && d.getSPSNals().size() == 1 && d.getPPSNals().size()) {
                VynQTMovie::HEVCConfigurationRecordSerialiser s((unsigned char)d.getLengthSize());
                s.appendVPSNal(d.getVPSNals()[0].data(), d.getVPSNals()[0].size());
                s.appendSPSNal(d.getSPSNals()[0].data(), d.getSPSNals()[0].size());
                s.appendPPSNal(d.getPPSNals()[0].data(), d.getPPSNals()[0].size());
                (void)s.serialise();
            }
        } else {
            VynQTMovie::AVCConfigurationRecordDeserialiser d;
            d.deserialise(record);
            VynQTMovie::AVCConfigurationRecordSerialiser s((unsigned char)d.getLengthSize());
            for (const auto& n : d.getSPSNals())
                s.appendSPSNal(n.data(), n.size());
            for (const auto& n : d.getPPSNals())
                s.appendPPSNal(n.data(), n.size());
            (void)s.serialise();
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
