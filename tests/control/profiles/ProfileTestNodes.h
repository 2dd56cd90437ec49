// Small stand-ins for the area nodes: nodes and properties that record every call of the walks
// into a shared log and answer from scripted state, and a fake switcher collection that hands
// out items in a fixed order.
#pragma once

#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "ProfileTree.h"
#include "QtTextPrinting.h"

#include <QStringList>

#include <deque>
#include <ostream>
#include <functional>
#include <optional>

struct CallLog {
    QStringList calls;
    void add(const QString& call) { calls << call; }
};

// A property whose switcher side is a scripted value.
template <typename Base>
class Recorded : public Base {
public:
    template <typename... Args>
    Recorded(CallLog* log, Args&&... args)
        : Base(std::forward<Args>(args)...)
        , m_log(log)
    {
    }

    bool fromApi(const QString&) override
    {
        if (m_log)
            m_log->add(QStringLiteral("fromApi %1").arg(this->key()));
        if (!apiValue)
            return false;
        return Base::setValue(*apiValue);
    }

    bool toApi(const QString&) override
    {
        if (m_log)
            m_log->add(QStringLiteral("toApi %1").arg(this->key()));
        return toApiResult;
    }

    std::optional<QVariant> apiValue;
    bool toApiResult = true;

private:
    CallLog* m_log;
};

using RecU32 = Recorded<ProfilePropertyU32>;
using RecString = Recorded<ProfilePropertyQString>;

// A node whose hooks answer scripted results and record themselves as "<hook> <name>".
class TestNode : public ProfileNode {
public:
    using Build = std::function<void(TestNode&)>;

    TestNode(const QString& name, CallLog* log = nullptr, Build build = {}, const QString& group = QString(),
             const QString& item = QString())
        : ProfileNode(name, group, item)
        , m_log(log)
        , m_build(std::move(build))
    {
    }

    int32_t setUp() override
    {
        record(QStringLiteral("setUp"));
        if (setUpResult != 0)
            return setUpResult;
        if (m_build)
            m_build(*this);
        return kProfileOk;
    }
    int32_t fromXml(const QString&) override { return record(QStringLiteral("fromXml")), fromXmlResult; }
    int32_t toXml(const QString&) override
    {
        record(QStringLiteral("toXml"));
        if (onToXml)
            onToXml(*this);
        return toXmlResult;
    }
    int32_t fromApi(const QString&) override
    {
        record(QStringLiteral("fromApi"));
        return onFromApi ? onFromApi(*this) : fromApiResult;
    }
    int32_t toApi(const QString&) override
    {
        record(QStringLiteral("toApi"));
        if (onToApi)
            onToApi(*this);
        return toApiResult;
    }
    ProfileNode* create() override
    {
        record(QStringLiteral("create"));
        return factory ? factory() : nullptr;
    }

    CallLog* log() const { return m_log; }

    int32_t setUpResult = 0;
    int32_t fromXmlResult = 0;
    int32_t toXmlResult = 0;
    int32_t fromApiResult = 0;
    int32_t toApiResult = 0;
    std::function<int32_t(TestNode&)> onFromApi;
    std::function<void(TestNode&)> onToXml;
    std::function<void(TestNode&)> onToApi;
    std::function<ProfileNode*()> factory;

private:
    void record(const QString& hook)
    {
        if (m_log)
            m_log->add(QStringLiteral("%1 %2").arg(hook, name()));
    }

    CallLog* m_log;
    Build m_build;
};

// The switcher's side of a collection: item indexes in the order the switcher hands them out.
struct FakeCollection {
    std::deque<unsigned int> items;
};

// A template whose clones take the next item of the collection, 1 when there is none.
inline TestNode* makeItemTemplate(const QString& name, const QString& prefix, FakeCollection* source,
                                  CallLog* log, TestNode::Build extra = {})
{
    std::function<TestNode*()> make;
    make = [=]() {
        auto* node = new TestNode(name, log, [prefix, extra](TestNode& n) {
            n.appendProperty(new ProfilePropertyIndex(&n, prefix));
            if (extra)
                extra(n);
        });
        node->onFromApi = [source](TestNode& n) -> int32_t {
            if (!source || source->items.empty())
                return 1;
            static_cast<ProfilePropertyU32*>(n.getProperty(QStringLiteral("index")))->setValue(source->items.front());
            source->items.pop_front();
            return kProfileOk;
        };
        return node;
    };
    TestNode* templ = make();
    templ->factory = [make]() { return make(); };
    return templ;
}
