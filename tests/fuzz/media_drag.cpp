// The media page's drag decoding on arbitrary bytes: the first byte picks the private payload
// format or the URL-list format, the rest is the format's data.
#include "MediaDragInfo.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QMimeData mime;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    mime.setData((data[0] & 1) ? kMediaDragInfo_URLFormat : kMediaDragInfo_MIMEFormat, bytes);
    MediaDragInfo info;
    MediaDragInfo::decode(&mime, info);
    volatile int n = info.urls().size();
    (void)n;
    return 0;
}
