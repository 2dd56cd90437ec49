// A file writer for container 102 that muxes with libavformat instead of the movie writer:
// rawvideo ('2vuy' as uyvy422, 'v210') and little-endian PCM (16, 24, 32 bits), the clip's in
// timecode as the "timecode" metadata (a timecode track). Installed for 102 while an Install
// lives; the road tests run unchanged on it and on the real writer.
#pragma once

#include "FileWriter.h"
#include "FileWriterMov.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "VynText.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <string>

namespace rectest {

// A non-null mCtx is the open state. onOpen() creates the context, writePacket() refuses to work
// without it, and finish() clears it on every way out: a failed header, a close or destruction.
class AvTestWriter : public MediaLib::FileWriter {
public:
    explicit AvTestWriter(const MediaLib::ClipFormat& f) : FileWriter(f) {}
    // Releases the file and the context without writing a trailer; only onClose() writes one.
    ~AvTestWriter() override { finish(); }

    MediaLib::Errors::Error writePacket(MediaLib::MediaData& d) override
    {
        using namespace MediaLib;
        if (!mCtx)
            return Errors::FileAccess;
        // Failed data, and below it data without a matching stream or without bytes, is skipped
        // and reported as success, so it does not count as a write error.
        if (d.isFailed())
            return Errors::NoError;
        AVStream* st = d.isVideo() ? mVideo : d.isAudio() ? mAudio : nullptr;
        std::shared_ptr<IBuffer> b = d.getData(0);
        if (!st || !b || !b->data || !b->size)
            return Errors::NoError;
        AVPacket* pkt = av_packet_alloc();
        if (!pkt || av_new_packet(pkt, int(b->size)) < 0) {
            // av_packet_free() accepts a null packet, so one call covers both failures.
            av_packet_free(&pkt);
            return Errors::OutOfMemory;
        }
        // The muxer may hold a packet back for interleaving, so it gets its own copy and the
        // caller's buffer is free after the call.
        std::memcpy(pkt->data, b->data, b->size);
        const AVRational tb{1, int(d.time.timescale)};
        int64_t& origin = d.isVideo() ? mVideoOrigin : mAudioOrigin;
        // The first packet of a stream sets its origin, so video and audio each start at 0. With
        // audio at 48 kHz, a first time of 96000 becomes 0 and 97602 becomes 1602. The stream's
        // time base is read at each write because avformat_write_header() may change it.
        if (origin < 0)
            origin = av_rescale_q(d.time.value, tb, st->time_base);
        pkt->pts = pkt->dts = av_rescale_q(d.time.value, tb, st->time_base) - origin;
        pkt->duration = d.isVideo() ? 1 : int64_t(d.sampleCount);
        pkt->stream_index = st->index;
        pkt->flags |= AV_PKT_FLAG_KEY;
        int r = av_interleaved_write_frame(mCtx, pkt);
        // The write has already taken over the packet's data, even when it failed; this frees only
        // the emptied packet.
        av_packet_free(&pkt);
        return r < 0 ? Errors::FileWriteFailed : Errors::NoError;
    }
    std::vector<MediaLib::ImageFormat> getImageFormats() override { return {}; }

    struct Install {
        Install()
        {
            MediaLib::FileWriter::registerWriter(
                MediaLib::ClipFormat::MOV,
                [](const MediaLib::ClipFormat& f, std::shared_ptr<MediaLib::BufferPool>,
                   std::shared_ptr<MediaLib::FileWriter>& out) {
                    out = std::make_shared<AvTestWriter>(f);
                    return MediaLib::Errors::Error(MediaLib::Errors::NoError);
                });
        }
        // Registers the movie writers again rather than restoring whatever was registered before.
        ~Install() { MediaLib::FileWriterMov::registerWriters(); }
    };

protected:
    MediaLib::Errors::Error onOpen() override
    {
        using namespace MediaLib;
        const std::wstring wide = getClipPath();
        const std::string path = Vyn::Util::Text::wide_to_utf8(wide.c_str(), wide.size());
        if (avformat_alloc_output_context2(&mCtx, nullptr, "mov", path.c_str()) < 0 || !mCtx)
            return Errors::CannotOpen;
        const ClipFormat& f = mFormat;
        // For other image types no video stream is made, and writePacket() then drops the video.
        if (f.image.type == ImageFormat::YUV8Bit || f.image.type == ImageFormat::YUV10Bit) {
            mVideo = avformat_new_stream(mCtx, nullptr);
            AVCodecParameters* p = mVideo->codecpar;
            p->codec_type = AVMEDIA_TYPE_VIDEO;
            const bool ten = f.image.type == ImageFormat::YUV10Bit;
            p->codec_id = ten ? AV_CODEC_ID_V210 : AV_CODEC_ID_RAWVIDEO;
            p->codec_tag = ten ? MKTAG('v', '2', '1', '0') : MKTAG('2', 'v', 'u', 'y');
            p->format = ten ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_UYVY422;
            p->width = int(f.image.width);
            p->height = int(f.image.height);
            // One tick lasts one frame: 1001/30000 s at 29.97 fps. The frame rate is the inverse.
            mVideo->time_base = AVRational{int(f.frameDuration), int(f.frameDurationScale)};
            mVideo->avg_frame_rate = AVRational{int(f.frameDurationScale), int(f.frameDuration)};
            std::shared_ptr<MetaDataStore> store = mStream ? mStream->getMetaData() : nullptr;
            if (store) {
                Vyn::Util::CTimeCode tc = store->getInTimeCodeAsTc();
                // Must be set before the header is written, since the muxer sets up its timecode
                // track from this entry then.
                if (tc.format != Vyn::Util::tcfNone)
                    av_dict_set(&mVideo->metadata, "timecode", tc.ToString().c_str(), 0);
            }
        }
        const uint32_t bps = AudioFormat::bytesPerSample(f.audio.type);
        // 8-bit audio is left out because the codec choice below covers 2 and 3 bytes and takes
        // any other size as 32-bit.
        if (f.audio.type != AudioFormat::pcm8bit && bps && f.audio.channels && f.audio.sampleRate) {
            mAudio = avformat_new_stream(mCtx, nullptr);
            AVCodecParameters* p = mAudio->codecpar;
            p->codec_type = AVMEDIA_TYPE_AUDIO;
            p->codec_id = bps == 2 ? AV_CODEC_ID_PCM_S16LE : bps == 3 ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_S32LE;
            p->sample_rate = int(f.audio.sampleRate);
            av_channel_layout_default(&p->ch_layout, int(f.audio.channels));
            p->bits_per_coded_sample = int(bps * 8);
            // Bytes per sample frame: 24-bit stereo gives 3 * 2 = 6.
            p->block_align = int(bps * f.audio.channels);
            mAudio->time_base = AVRational{1, int(f.audio.sampleRate)};
        }
        if (avio_open(&mCtx->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(mCtx, nullptr) < 0) {
            // Closes the file if it was opened and clears mCtx, so isOpened() is false after a
            // failed open.
            finish();
            return Errors::CannotOpen;
        }
        return Errors::NoError;
    }
    MediaLib::Errors::Error onClose() override
    {
        if (!mCtx)
            return MediaLib::Errors::NoError;
        // The trailer needs the file still open, so it comes before finish(), which runs whether
        // or not the trailer succeeded.
        int r = av_write_trailer(mCtx);
        finish();
        return r < 0 ? MediaLib::Errors::FileWriteFailed : MediaLib::Errors::NoError;
    }
    bool isOpened() override { return mCtx != nullptr; }

private:
    void finish()
    {
        if (!mCtx)
            return;
        // avformat_free_context() does not close the file, so that is done first. The streams
        // belong to the context and are freed with it, so their pointers are cleared too.
        if (mCtx->pb)
            avio_closep(&mCtx->pb);
        avformat_free_context(mCtx);
        mCtx = nullptr;
        mVideo = mAudio = nullptr;
        mVideoOrigin = mAudioOrigin = -1;
    }

    AVFormatContext* mCtx = nullptr;
    AVStream* mVideo = nullptr;
    AVStream* mAudio = nullptr;
    // -1 means no packet has been written to that stream yet; finish() restores it, so a reopened
    // writer starts at 0 again.
    int64_t mVideoOrigin = -1;
    int64_t mAudioOrigin = -1;
};

} // namespace rectest
