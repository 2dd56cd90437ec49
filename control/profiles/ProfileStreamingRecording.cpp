#include "ProfileStreamingRecording.h"

#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <functional>

namespace {

// A text setting read with a getter of `I` and sent with its setter; without a value it fails.
template <class I>
class TextProperty : public ProfilePropertyQString {
public:
    using Getter = HRESULT (I::*)(CFStringRef*);
    using Setter = HRESULT (I::*)(CFStringRef);

    TextProperty(const char* key, std::function<COMPtr<I>()> source, Getter getter, Setter setter)
        : ProfilePropertyQString(QLatin1String(key)), m_source(std::move(source)), m_getter(getter), m_setter(setter)
    {
    }

    bool fromApi(const QString&) override
    {
        COMPtr<I> iface = m_source();
        AdaptableString text;
        if (!iface || (iface.get()->*m_getter)(text) < 0)
            return false;
        return setValue(QString(text));
    }

    bool toApi(const QString&) override
    {
        QString text;
        COMPtr<I> iface = m_source();
        if (!value(text) || !iface)
            return false;
        AdaptableString s(text);
        return (iface.get()->*m_setter)(s) >= 0;
    }

private:
    std::function<COMPtr<I>()> m_source;
    Getter m_getter;
    Setter m_setter;
};

// A flag read with a getter and sent with its setter; without a value it fails, or with
// `offWhenUnset` sends false.
template <class I>
class FlagProperty : public ProfilePropertyBool {
public:
    using Getter = HRESULT (I::*)(bool*);
    using Setter = HRESULT (I::*)(bool);

    FlagProperty(const char* key, std::function<COMPtr<I>()> source, Getter getter, Setter setter, bool offWhenUnset)
        : ProfilePropertyBool(QLatin1String(key)), m_source(std::move(source)), m_getter(getter), m_setter(setter),
          m_offWhenUnset(offWhenUnset)
    {
    }

    bool fromApi(const QString&) override
    {
        COMPtr<I> iface = m_source();
        bool on = false;
        if (!iface || (iface.get()->*m_getter)(&on) < 0)
            return false;
        return setValue(on ? 1u : 0u);
    }

    bool toApi(const QString&) override
    {
        bool on = false;
        const bool held = value(on);
        if (!held && !m_offWhenUnset)
            return false;
        COMPtr<I> iface = m_source();
        return iface && (iface.get()->*m_setter)(held && on) >= 0;
    }

private:
    std::function<COMPtr<I>()> m_source;
    Getter m_getter;
    Setter m_setter;
    bool m_offWhenUnset;
};

// One half of a pair that its node reads together and sends together.
class HalfProperty : public ProfilePropertyU32 {
public:
    HalfProperty(const char* key, std::function<bool(unsigned int&)> read)
        : ProfilePropertyU32(QLatin1String(key)), m_read(std::move(read))
    {
    }
    bool fromApi(const QString&) override
    {
        unsigned int v = 0;
        return m_read(v) && setValue(v);
    }
    bool toApi(const QString&) override { return true; }

private:
    std::function<bool(unsigned int&)> m_read;
};

class CredentialProperty : public ProfilePropertyQString {
public:
    CredentialProperty(const char* key, std::function<COMPtr<IVynSwitcherStreamRTMP>()> source, bool second)
        : ProfilePropertyQString(QLatin1String(key)), m_source(std::move(source)), m_second(second)
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<IVynSwitcherStreamRTMP> stream = m_source();
        AdaptableString user, password;
        if (!stream || stream->GetAuthentication(user, password) < 0)
            return false;
        return setValue(m_second ? QString(password) : QString(user));
    }
    bool toApi(const QString&) override { return true; }

private:
    std::function<COMPtr<IVynSwitcherStreamRTMP>()> m_source;
    bool m_second;
};

} // namespace

// ProfileNodeStreamingRecording

ProfileNodeStreamingRecording::ProfileNodeStreamingRecording(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Output"), QStringLiteral("Output"), QStringLiteral("Settings")), m_switcher(switcher)
{
}

ProfileNodeStreamingRecording::~ProfileNodeStreamingRecording() = default;

int32_t ProfileNodeStreamingRecording::setUp()
{
    if (!m_switcher)
        return kProfileFailed;
    m_stream.reset();
    m_record.reset();
    const bool stream = m_stream.queryFrom(m_switcher.get(), IID_IVynSwitcherStreamRTMP);
    const bool record = m_record.queryFrom(m_switcher.get(), IID_IVynSwitcherRecordAV);
    if (!stream || !record)
        return 1;
    appendChild(new ProfileNodeStreaming(this, m_stream));
    appendChild(new ProfileNodeRecording(this, m_record));
    return kProfileOk;
}

int32_t ProfileNodeStreamingRecording::fromApi(const QString&) { return m_stream && m_record ? kProfileOk : 1; }

int32_t ProfileNodeStreamingRecording::toApi(const QString&) { return m_stream && m_record ? kProfileOk : 1; }

// ProfileNodeStreaming

ProfileNodeStreaming::ProfileNodeStreaming(ProfileNodeStreamingRecording* parent, COMPtr<IVynSwitcherStreamRTMP> stream)
    : ProfileNode(QStringLiteral("LiveStream"), QString(), QString()), m_parent(parent), m_stream(std::move(stream))
{
    setGroupName(QStringLiteral("Settings"));
}

ProfileNodeStreaming::~ProfileNodeStreaming() = default;

int32_t ProfileNodeStreaming::setUp()
{
    using I = IVynSwitcherStreamRTMP;
    auto source = [this] { return stream(); };
    appendProperty(new TextProperty<I>("serviceName", source, &I::GetServiceName, &I::SetServiceName));
    appendProperty(new TextProperty<I>("url", source, &I::GetUrl, &I::SetUrl));
    appendProperty(new TextProperty<I>("key", source, &I::GetKey, &I::SetKey));
    appendProperty(new FlagProperty<I>("lowLatency", source, &I::GetLowLatency, &I::SetLowLatency, true));
    appendChild(new ProfileNodeCredentials(this));
    appendChild(new ProfileNodeVideoBitrate(this));
    appendChild(new ProfileNodeAudioBitrate(this));
    return kProfileOk;
}

// ProfileNodeCredentials

ProfileNodeStreaming::ProfileNodeCredentials::ProfileNodeCredentials(ProfileNodeStreaming* stream)
    : ProfileNode(QStringLiteral("Credentials"), QString(), QString()), m_streamNode(stream)
{
}

int32_t ProfileNodeStreaming::ProfileNodeCredentials::setUp()
{
    auto source = [this] { return m_streamNode->stream(); };
    m_user = new CredentialProperty("username", source, false);
    m_password = new CredentialProperty("password", source, true);
    appendProperty(m_user);
    appendProperty(m_password);
    return kProfileOk;
}

int32_t ProfileNodeStreaming::ProfileNodeCredentials::toApi(const QString&)
{
    QString user, password;
    if (!m_user->value(user))
        return toApiFailed(m_user);
    if (!m_password->value(password))
        return toApiFailed(m_password);
    COMPtr<IVynSwitcherStreamRTMP> stream = m_streamNode->stream();
    AdaptableString u(user), p(password);
    return stream && stream->SetAuthentication(u, p) >= 0 ? kProfileOk : kProfileFailed;
}

// ProfileNodeBitrate

ProfileNodeStreaming::ProfileNodeBitrate::ProfileNodeBitrate(const QString& name, ProfileNodeStreaming* stream)
    : ProfileNode(name, QString(), QString()), m_streamNode(stream)
{
}

int32_t ProfileNodeStreaming::ProfileNodeBitrate::setUp()
{
    m_low = new HalfProperty("low", [this](unsigned int& v) {
        uint32_t low = 0, high = 0;
        if (getBitrates(low, high) < 0)
            return false;
        v = low;
        return true;
    });
    m_high = new HalfProperty("high", [this](unsigned int& v) {
        uint32_t low = 0, high = 0;
        if (getBitrates(low, high) < 0)
            return false;
        v = high;
        return true;
    });
    appendProperty(m_low);
    appendProperty(m_high);
    return kProfileOk;
}

int32_t ProfileNodeStreaming::ProfileNodeBitrate::toApi(const QString&)
{
    unsigned int low = 0, high = 0;
    if (!m_low->value(low))
        return toApiFailed(m_low);
    if (!m_high->value(high))
        return toApiFailed(m_high);
    return setBitrates(low, high) >= 0 ? kProfileOk : kProfileFailed;
}

ProfileNodeStreaming::ProfileNodeVideoBitrate::ProfileNodeVideoBitrate(ProfileNodeStreaming* stream)
    : ProfileNodeBitrate(QStringLiteral("bitrate"), stream)
{
}

HRESULT ProfileNodeStreaming::ProfileNodeVideoBitrate::setBitrates(uint32_t low, uint32_t high)
{
    COMPtr<IVynSwitcherStreamRTMP> s = m_streamNode->stream();
    return s ? s->SetVideoBitrates(low, high) : E_FAIL;
}

HRESULT ProfileNodeStreaming::ProfileNodeVideoBitrate::getBitrates(uint32_t& low, uint32_t& high) const
{
    COMPtr<IVynSwitcherStreamRTMP> s = m_streamNode->stream();
    return s ? s->GetVideoBitrates(&low, &high) : E_FAIL;
}

ProfileNodeStreaming::ProfileNodeAudioBitrate::ProfileNodeAudioBitrate(ProfileNodeStreaming* stream)
    : ProfileNodeBitrate(QStringLiteral("audioBitrate"), stream)
{
}

HRESULT ProfileNodeStreaming::ProfileNodeAudioBitrate::setBitrates(uint32_t low, uint32_t high)
{
    COMPtr<IVynSwitcherStreamRTMP> s = m_streamNode->stream();
    return s ? s->SetAudioBitrates(low, high) : E_FAIL;
}

HRESULT ProfileNodeStreaming::ProfileNodeAudioBitrate::getBitrates(uint32_t& low, uint32_t& high) const
{
    COMPtr<IVynSwitcherStreamRTMP> s = m_streamNode->stream();
    return s ? s->GetAudioBitrates(&low, &high) : E_FAIL;
}

// ProfileNodeRecording

ProfileNodeRecording::ProfileNodeRecording(ProfileNodeStreamingRecording* parent, COMPtr<IVynSwitcherRecordAV> recorder)
    : ProfileNode(QStringLiteral("Record"), QString(), QString()), m_parent(parent), m_record(std::move(recorder))
{
    setGroupName(QStringLiteral("Settings"));
}

ProfileNodeRecording::~ProfileNodeRecording() = default;

int32_t ProfileNodeRecording::setUp()
{
    using I = IVynSwitcherRecordAV;
    auto source = [this] { return recorder(); };
    appendProperty(new TextProperty<I>("filename", source, &I::GetFilename, &I::SetFilename));
    appendProperty(new FlagProperty<I>("recordInAllCameras", source, &I::GetRecordInAllCameras,
                                       &I::SetRecordInAllCameras, false));
    bool iso = false;
    if (m_record && m_record->DoesSupportISORecording(&iso) >= 0 && iso)
        appendProperty(new FlagProperty<I>("recordAllISOInputs", source, &I::GetRecordAllISOInputs,
                                           &I::SetRecordAllISOInputs, false));
    return kProfileOk;
}
