// MediaDragInfo: what is dragged on the media page, either one media-pool source (a media-player
// source type, "smps" or "smpc", and a slot index) or a set of files and folders (URLs).
//
// Drag sources store it under kMediaDragInfo_MIMEFormat in the stream form of operator<<; the
// local file list stores a Qt string list of URLs under kMediaDragInfo_URLFormat. Every drop
// target reads a drag back with decode(). Both private formats may come from any application, so
// the readers check every count and length against the bytes left before reading or allocating,
// and take at most kMaxUrls entries; a failed check gives an invalid payload.
#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QUrl>

class QMimeData;

extern const char* const kMediaDragInfo_MIMEFormat; // "application/X-ixor_drop"
extern const char* const kMediaDragInfo_URLFormat;  // "application/X-ixor_drop_urls"

class MediaDragInfo {
public:
    static constexpr unsigned int kNoSourceType = 0xFFFFFFFFu;
    static constexpr quint32 kMaxUrls = 10000;

    MediaDragInfo();
    MediaDragInfo(unsigned int sourceType, unsigned int sourceIndex);
    explicit MediaDragInfo(QList<QUrl> urls);
    MediaDragInfo(const MediaDragInfo& other);
    MediaDragInfo& operator=(const MediaDragInfo& other);

    bool isValid() const { return m_valid; }
    bool hasSource() const { return m_hasSource; }
    unsigned int sourceType() const { return m_sourceType; }
    unsigned int sourceIndex() const { return m_sourceIndex; }
    QList<QUrl> urls() const { return m_urls; }

    // The bytes stored under kMediaDragInfo_MIMEFormat.
    QByteArray toBytes() const;

    // The drop rule: the private format first, then the URL-list format, then plain URLs. False
    // when none of them is present (`out` is then the invalid payload).
    static bool decode(const QMimeData* mime, MediaDragInfo& out);

    // A Qt string list in its stream form, every count and length checked; false on any failure.
    static bool readStringList(QDataStream& stream, QStringList& out);
    static void registerMetaType();

private:
    void init(bool valid, bool hasSource, unsigned int sourceType, unsigned int sourceIndex, const QList<QUrl>& urls);

    bool m_valid = false;
    bool m_hasSource = false;
    unsigned int m_sourceType = kNoSourceType;
    unsigned int m_sourceIndex = 0;
    QList<QUrl> m_urls;
};

QDataStream& operator<<(QDataStream& stream, MediaDragInfo& info);
QDataStream& operator>>(QDataStream& stream, MediaDragInfo& info);

Q_DECLARE_METATYPE(MediaDragInfo)
