// One attribute of a profile element: a keyed, typed value with its text form in the file, read
// from and applied to the switcher by the area nodes that derive from these types. A property
// belongs to the node it was appended to and is used only on its tree's task thread.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

class ProfileNode;
class ProfileTree;
class QXmlStreamAttribute;
class QXmlStreamWriter;
class SwitcherHash;

// Result codes of the profile walks. A positive code from a node stops the walk at that node.
constexpr int32_t kProfileOk = 0;
constexpr int32_t kProfileFailed = int32_t(0x80000008u);
constexpr int32_t kProfileSkipElement = int32_t(0x80000007u);

class ProfileProperty {
public:
    explicit ProfileProperty(const QString& key);
    virtual ~ProfileProperty();

    ProfileProperty(const ProfileProperty&) = delete;
    ProfileProperty& operator=(const ProfileProperty&) = delete;

    // The attribute's text through fromSerial: 0, or kProfileFailed when it does not convert.
    virtual int32_t fromXml(const QXmlStreamAttribute& attribute);
    // Writes the attribute when the value is set; false when a set value has no text form.
    virtual bool toXml(QXmlStreamWriter& writer);
    virtual bool fromSerial(const QString& text) = 0;
    virtual bool toSerial(QString& text) const = 0;
    virtual bool fromApi(const QString& path);
    virtual bool toApi(const QString& path);
    // False for a value only read from older files and never written back: it alone does not
    // make its element worth writing.
    virtual bool isWritten() const { return true; }
    // True for a number: a text that does not read as one is named when the value's stage is
    // restored. A name (an enum's, a text) that does not read is not.
    virtual bool isNumber() const { return false; }

    const QString& key() const { return m_key; }
    bool value(QVariant& out) const;
    bool setValue(const QVariant& value);
    bool isSet() const { return m_set; }
    void reset() { m_set = false; }
    unsigned int stage() const { return m_stage; }
    void setStage(unsigned int stage) { m_stage = stage; }
    ProfileTree* tree() const { return m_tree; }
    void setTree(ProfileTree* tree) { m_tree = tree; }

    // What reading did to a value of the file that the switcher does not take (clamped, cut or
    // left unset), named when the value's stage is restored; empty when the file's value stands.
    const QString& readNote() const { return m_readNote; }
    void setReadNote(const QString& note) { m_readNote = note; }

    // Equal when both have the same text form, or neither has one.
    bool equals(ProfileProperty* other) const;

    // The text without the characters XML 1.0 cannot carry.
    static QString xmlSafe(const QString& text);

protected:
    const QVariant& stored() const { return m_value; }

private:
    QString m_key;
    QVariant m_value;
    bool m_set = false;
    unsigned int m_stage = 0;
    ProfileTree* m_tree = nullptr;
    QString m_readNote;
};

class ProfilePropertyU32 : public ProfileProperty {
public:
    explicit ProfilePropertyU32(const QString& key);
    ProfilePropertyU32(const QString& key, unsigned int initial);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(unsigned int& out) const;
    virtual bool setValue(unsigned int value);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return true; }
};

class ProfilePropertyS64 : public ProfileProperty {
public:
    explicit ProfilePropertyS64(const QString& key);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(long long& out) const;
    bool setValue(long long value);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return true; }
};

class ProfilePropertyU64 : public ProfileProperty {
public:
    explicit ProfilePropertyU64(const QString& key);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(unsigned long long& out) const;
    bool setValue(unsigned long long value);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return true; }
};

// Written as value x multiplier with `precision` decimals, trailing zeros and point removed.
class ProfilePropertyFloat : public ProfileProperty {
public:
    ProfilePropertyFloat(const QString& key, unsigned int precision, unsigned int multiplier);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(double& out) const;
    bool setValue(double value);

    // A text that is no number, or not a finite one, fails.
    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return true; }

    unsigned int precision() const { return m_precision; }
    unsigned int multiplier() const { return m_multiplier; }

private:
    unsigned int m_precision;
    unsigned int m_multiplier;
};

class ProfilePropertyQString : public ProfileProperty {
public:
    explicit ProfilePropertyQString(const QString& key);
    ProfilePropertyQString(const QString& key, const QString& initial);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(QString& out) const;
    bool setValue(const QString& value);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
};

// 32 hexadecimal digits; read in either case, written in upper case.
class ProfilePropertyHash : public ProfileProperty {
public:
    explicit ProfilePropertyHash(const QString& key);

    using ProfileProperty::setValue;
    using ProfileProperty::value;
    bool value(SwitcherHash& out) const;
    bool setValue(const SwitcherHash& value);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
};

// A value written as the name of its row in a constant table (exact, case-sensitive).
class ProfilePropertyEnum : public ProfilePropertyU32 {
public:
    struct Pair {
        unsigned int value;
        const char* name;
    };

    ProfilePropertyEnum(const QString& key, const Pair* pairs, unsigned int count);

    void setPairs(const Pair* pairs, unsigned int count);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return false; }

private:
    const Pair* m_pairs;
    unsigned int m_count;
};

// "True" or "False".
class ProfilePropertyBool : public ProfilePropertyEnum {
public:
    static const Pair kBoolPairs[2];

    explicit ProfilePropertyBool(const QString& key);

    using ProfilePropertyU32::setValue;
    using ProfilePropertyU32::value;
    bool value(bool& out) const;
};

// The names of the rows whose bits are set, joined by ", ".
class ProfilePropertyBitField : public ProfilePropertyU32 {
public:
    struct Pair {
        unsigned int value;
        const char* name;
    };

    ProfilePropertyBitField(const char* key, const Pair* pairs, unsigned int count);

    bool fromSerial(const QString& text) override;
    bool toSerial(QString& text) const override;
    bool isNumber() const override { return false; }

private:
    const Pair* m_pairs;
    unsigned int m_count;
};

// "index": a repeated item's position. An unreadable one drops the element; a read one names the
// node "<prefix> <index + 1>" when the prefix is not empty.
class ProfilePropertyIndex : public ProfilePropertyU32 {
public:
    ProfilePropertyIndex(ProfileNode* node, const QString& prefix);

    int32_t fromXml(const QXmlStreamAttribute& attribute) override;
    bool fromApi(const QString& path) override;

private:
    void renameNode(unsigned int index);

    ProfileNode* m_node;
    QString m_prefix;
};

// "id": a repeated item's switcher id. An unreadable one drops the element.
class ProfilePropertyId : public ProfilePropertyS64 {
public:
    ProfilePropertyId();

    int32_t fromXml(const QXmlStreamAttribute& attribute) override;
    bool fromApi(const QString& path) override;
};

// A switcher input id; with the skip flag an unreadable one drops the element.
class ProfilePropertyInput : public ProfilePropertyS64 {
public:
    ProfilePropertyInput(const QString& key, bool skip);

    int32_t fromXml(const QXmlStreamAttribute& attribute) override;

    bool skip() const { return m_skip; }

private:
    bool m_skip;
};

class ProfilePropertyAudioInput : public ProfilePropertyS64 {
public:
    explicit ProfilePropertyAudioInput(const QString& key);
};
