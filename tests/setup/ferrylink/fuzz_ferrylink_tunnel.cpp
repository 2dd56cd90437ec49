// Scripted device transfers through the version-1 receive path: the input is a run of
// transfers, each a length byte and that many bytes (cut to what the outstanding read asks
// for). Connection 1 has 300 bytes free before its ring's end, connection 2 a grant of 1024
// bytes, connection 3 its whole ring. No input may crash the interface or write outside a ring.
#include "ScriptedTunnelPipe.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ferrytest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PipeScript script;
    Connections connections;
    std::atomic<bool> finished{false};
    auto poke = [&] {
        std::lock_guard<std::mutex> lock(script.mutex);
        script.changed.notify_all();
    };
    Vyn::USBTunnel::USBTunnelConnection& one = connections.add(1);
    {
        std::vector<char> sink(Vyn::USBTunnel::USBTunnelConnection::kBufferSize - 300);
        one.updateRecvPoint(sink.size());
        one.consumeRecvBytes(sink.data(), sink.size());
        one.takeRecvTokens();
    }
    Vyn::USBTunnel::USBTunnelConnection& two = connections.add(2);
    two.updateRecvPoint(Vyn::USBTunnel::USBTunnelConnection::kBufferSize - 1024);
    connections.add(3);
    {
        Vyn::USBTunnel::V1::USBBulkPipeInterface pipe(
            std::make_unique<ScriptedDevice>(script), connections, [](uint16_t, uint16_t) {}, [](uint16_t) {},
            [](uint16_t) {}, [](uint16_t, uint16_t) {}, [&] { finished = true, poke(); }, [](uint16_t) {});
        size_t at = 0;
        while (at < size) {
            if (!script.waitFor([&] { return bool(script.read) || finished.load(); }) || finished)
                break;
            const size_t length = data[at];
            ++at;
            const size_t n = std::min(length, size - at);
            const size_t asked = script.outstandingLength();
            std::vector<uint8_t> transfer(data + at, data + at + std::min(n, asked));
            at += n;
            if (!script.deliver(transfer))
                break;
        }
        pipe.stop();
    }
    for (uint16_t id : {1, 2, 3})
        if (connections.connection(id)->bufferValidSize() > Vyn::USBTunnel::USBTunnelConnection::kBufferSize)
            __builtin_trap();
    return 0;
}
