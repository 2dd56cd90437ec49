// The sample profile of the file tests, the fuzz target and the benchmark: fixed areas, two
// fixed children of one name, a collection whose items come from a template, unset properties
// and a node that is always empty. Built empty (to read into) or filled (to write).
#pragma once

#include "ProfileTestNodes.h"
#include "SwitcherHash.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace sample {

inline const ProfilePropertyEnum::Pair kProducts[] = {{0x49583031, "IXOR Mini"}, {0x49583032, "IXOR Studio"}};
inline const ProfilePropertyEnum::Pair kModes[] = {{1, "Auto"}, {2, "Manual"}};
// The values are single bits, so a field's value is a sum of entries: 5 is 1 + 4, Program and
// Clean Feed. build passes the lengths of these three tables as literals (2, 2 and 3), so a new
// entry needs its literal raised there too.
inline const ProfilePropertyBitField::Pair kOutputs[] = {{1, "Program"}, {2, "Preview"}, {4, "Clean Feed"}};

// Loads a node before asking for its children, so children that loading might add are walked as
// well.
inline void loadAll(ProfileNode* node)
{
    node->loadArtificially();
    for (ProfileNode* child : node->getChildren())
        loadAll(child);
}

// An item of the "Inputs" collection.
inline TestNode* makeInput(bool fill, unsigned int index)
{
    // fill and index are captured by value, so the callback still has them if it runs after
    // makeInput has returned.
    auto* node = new TestNode(QStringLiteral("Input"), nullptr, [fill, index](TestNode& n) {
        auto* i = new ProfilePropertyIndex(&n, QStringLiteral("Input"));
        auto* id = new ProfilePropertyInput(QStringLiteral("source"), true);
        auto* audio = new ProfilePropertyAudioInput(QStringLiteral("audioSource"));
        auto* name = new ProfilePropertyQString(QStringLiteral("name"));
        auto* frames = new ProfilePropertyU64(QStringLiteral("frames"));
        n.appendProperty(i);
        n.appendProperty(id);
        n.appendProperty(audio);
        n.appendProperty(name);
        n.appendProperty(frames);
        if (fill) {
            i->setValue(index);
            id->setValue(1000ll + index);
            // The ll keeps the arithmetic signed and 64 bits wide: index 0 gives -1, index 1 gives
            // -2. With a plain -1 the unsigned index would turn the result unsigned, 4294967294
            // for index 1.
            audio->setValue(-1ll - index);
            // Index 0 gives "Camera 1 & <0>". XML needs & and < escaped, so the name survives a
            // round trip only if writer and reader agree on that.
            name->setValue(QStringLiteral("Camera %1 & <%2>").arg(index + 1).arg(index));
            // Even items leave frames unset; odd ones hold a number above the signed 64-bit range,
            // such as 18446744073709551614 for index 1.
            if (index % 2)
                frames->setValue(18446744073709551615ull - index);
        }
    });
    return node;
}

inline TestNode* inputTemplate()
{
    auto* templ = makeInput(false, 0);
    templ->factory = [] { return makeInput(false, 0); };
    return templ;
}

// Builds the sample's areas into the tree's root. `inputs` filled items are appended after
// set-up by addInputs.
inline void build(ProfileTree& tree, bool fill)
{
    ProfileNode* root = tree.rootNode();
    auto* major = new ProfilePropertyU32(QStringLiteral("majorVersion"));
    auto* minor = new ProfilePropertyU32(QStringLiteral("minorVersion"));
    auto* product = new ProfilePropertyEnum(QStringLiteral("product"), kProducts, 2);
    root->appendProperty(major);
    root->appendProperty(minor);
    root->appendProperty(product);
    if (fill) {
        major->setValue(2u);
        minor->setValue(0u);
        product->setValue(0x49583032u);
    }

    root->appendChild(new TestNode(QStringLiteral("Settings"), nullptr, [fill](TestNode& n) {
        auto* gain = new ProfilePropertyFloat(QStringLiteral("gain"), 2, 100);
        auto* rate = new ProfilePropertyFloat(QStringLiteral("rate"), 4, 1);
        auto* label = new ProfilePropertyQString(QStringLiteral("label"));
        auto* hash = new ProfilePropertyHash(QStringLiteral("hash"));
        auto* on = new ProfilePropertyBool(QStringLiteral("enabled"));
        auto* outputs = new ProfilePropertyBitField("outputs", kOutputs, 3);
        auto* none = new ProfilePropertyBitField("none", kOutputs, 3);
        auto* mode = new ProfilePropertyEnum(QStringLiteral("mode"), kModes, 2);
        auto* unset = new ProfilePropertyU32(QStringLiteral("unset"));
        auto* big = new ProfilePropertyS64(QStringLiteral("offset"));
        // The list spells out the base type because the pointers differ in type, so a plain braced
        // list would give the loop no common type to deduce.
        for (ProfileProperty* p : std::initializer_list<ProfileProperty*>{gain, rate, label, hash, on, outputs, none,
                                                                          mode, unset, big})
            n.appendProperty(p);
        if (!fill)
            return;
        gain->setValue(0.755);
        rate->setValue(59.94);
        label->setValue(QStringLiteral("Line 1\nTab\there \"quoted\" <&> caf\u00e9 \u65e5\u672c"));
        SwitcherHash h;
        h.fromString(QStringLiteral("0123456789abcdefFEDCBA9876543210"));
        hash->setValue(h);
        on->setValue(1u);
        outputs->setValue(5u);
        // Zero is a set value here, while `unset` gets none even in the filled tree, so the sample
        // has both a bit field with no bits on and a property without a value.
        none->setValue(0u);
        mode->setValue(2u);
        // The lowest signed 64-bit value. 9223372036854775808 does not fit in a long long, so it
        // cannot be written as a negated literal.
        big->setValue(-9223372036854775807ll - 1);
    }));

    // Two fixed children of one element name.
    for (int i = 0; i < 2; ++i) {
        root->appendChild(new TestNode(QStringLiteral("Channel"), nullptr, [fill, i](TestNode& n) {
            auto* level = new ProfilePropertyFloat(QStringLiteral("level"), 1, 1);
            auto* muted = new ProfilePropertyBool(QStringLiteral("muted"));
            n.appendProperty(level);
            n.appendProperty(muted);
            if (fill) {
                // Channel 0 gets level 0.0 and leaves muted unset; channel 1 gets -12.5 and an
                // explicit false.
                level->setValue(i ? -12.5 : 0.0);
                if (i)
                    muted->setValue(0u);
            }
        }));
    }

    // Never holds a value, so it is never written.
    root->appendChild(new TestNode(QStringLiteral("Empty"), nullptr, [](TestNode& n) {
        n.appendProperty(new ProfilePropertyU32(QStringLiteral("a")));
        n.appendChild(new TestNode(QStringLiteral("Deeper"), nullptr, [](TestNode& d) {
            d.appendProperty(new ProfilePropertyQString(QStringLiteral("b")));
        }));
    }));

    root->appendChild(new TestNode(QStringLiteral("Inputs"), nullptr, [fill](TestNode& n) {
        n.appendChild(new TestNode(QStringLiteral("Routing"), nullptr, [fill](TestNode& r) {
            auto* p = new ProfilePropertyU32(QStringLiteral("mask"));
            r.appendProperty(p);
            if (fill)
                p->setValue(255u);
        }));
        // The filled tree carries the template too, but its filled items are made by addInputs,
        // not by the factory.
        n.appendChildTemplate(inputTemplate());
    }));
}

inline ProfileNode* inputs(ProfileTree& tree)
{
    for (ProfileNode* n : tree.rootNode()->getChildren())
        if (n->name() == QLatin1String("Inputs"))
            return n;
    return nullptr;
}

// Needs build and then setUp to have run: the collection is looked up by name, and the items are
// created after the tree's own set-up, so each goes through setUpNode before it joins the
// collection. Numbering starts at 0 on each call, so a second call would repeat the indices.
inline void addInputs(ProfileTree& tree, unsigned int count)
{
    ProfileNode* collection = inputs(tree);
    for (unsigned int i = 0; i < count; ++i) {
        TestNode* item = makeInput(true, i);
        tree.setUpNode(item);
        collection->appendChild(item);
    }
}

// The filled sample: set up, `count` inputs, everything loaded.
inline void makeFilled(ProfileTree& tree, unsigned int count)
{
    build(tree, true);
    tree.setUp();
    addInputs(tree, count);
    loadAll(tree.rootNode());
}

// The empty sample a profile is read into.
inline void makeEmpty(ProfileTree& tree)
{
    build(tree, false);
    tree.setUp();
}

// Returns the bytes written so far even if toXml reports a failure; a caller that has to know
// passes `result`.
inline QByteArray write(ProfileTree& tree, int32_t* result = nullptr, ProfileCallback* callback = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    tree.calcCost();
    const int32_t r = tree.toXml(QStringLiteral("/nonexistent"), writer, callback);
    if (result)
        *result = r;
    writer.writeEndDocument();
    return buffer.data();
}

} // namespace sample
