// Labelled control rows of a settings tab made in one call: value label, line edit with a
// standard validator, radio buttons, push button(s), check box(es), combo box, slider with
// editable value and the firmware-update row; the builders that collect the entries of
// multi-entry rows; and the wrappers that read and write a row by button id or item data.
// Every row comes from KavoSettingsTab::addLabelledControlRow (32 high, label at (28, 7)) and
// goes into the tab's current section; controls sit at (234, 4) unless said otherwise.
#pragma once

#include "KavoSettingsPage.h"
#include "KavoSettingsSlider.h"
#include "KavoSettingsWidgets.h"

#include <QFrame>
#include <QPair>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <utility>

class FirmwareUpdateInfo;
class QButtonGroup;
class KavoFirmwareUpdateRow;

class KavoRadioButtonRowBuilder {
public:
    struct Data {
        uint32_t id;
        QString label;
    };
    void add(QString label, unsigned id) { m_entries.append(Data{id, std::move(label)}); }
    QButtonGroup* build(KavoSettingsTab* tab, QString title);

private:
    QVector<Data> m_entries;
};

class KavoComboBoxBuilder {
public:
    void add(QString text, QVariant data) { m_entries.append(qMakePair(std::move(text), std::move(data))); }
    KavoSettingsComboBox* build(KavoSettingsTab* tab, QString title, int width);

private:
    QVector<QPair<QString, QVariant>> m_entries;
};

class KavoCheckBoxRowBuilder {
public:
    ~KavoCheckBoxRowBuilder();
    // Made at once (without a parent) so the caller can connect it; build hands it to the row.
    KavoSettingsCheckBox* add(QString text);
    void build(KavoSettingsTab* tab, QString title);

private:
    QVector<KavoSettingsCheckBox*> m_boxes;
};

namespace KavoRows {

enum LineEditKind { NonEmpty = 0, IpAddress = 1, IpAddressOrEmpty = 2, IpPort = 3, NoValidator = 4 };

KavoSettingsLabel* AddLabel(KavoSettingsTab* tab, QString const& title, QString const& text);
KavoSettingsLineEdit* AddLineEdit(KavoSettingsTab* tab, QString const& title, LineEditKind kind);
QButtonGroup* AddRadioButtons(KavoSettingsTab* tab, QString const& title, KavoRadioButtonRowBuilder& builder);
KavoSettingsPushButton* AddPushButton(KavoSettingsTab* tab, QString const& title, QString const& text);
std::pair<KavoSettingsPushButton*, KavoSettingsPushButton*> AddPushButtonPair(KavoSettingsTab* tab, QString const& title,
                                                                              QString const& text1, QString const& text2);
KavoSettingsCheckBox* AddCheckBox(KavoSettingsTab* tab, QString const& title, QString const& text);
KavoSettingsComboBox* AddComboBox(KavoSettingsTab* tab, QString const& title, KavoComboBoxBuilder& builder);
KavoSettingsSliderWithEditableValue* AddSliderWithEditableValue(KavoSettingsTab* tab, QString const& title,
                                                               double minimum, double maximum, int decimals,
                                                               QString const& label, bool defaultEnabled,
                                                               double defaultValue);
KavoFirmwareUpdateRow* AddFirmwareUpdate(KavoSettingsTab* tab, FirmwareUpdateInfo const* info);

} // namespace KavoRows

class KavoButtonRowTBase {
public:
    explicit KavoButtonRowTBase(QButtonGroup* group = nullptr) : m_group(group) {}
    bool exists() const { return m_group != nullptr; }
    QButtonGroup* buttons() const { return m_group; }
    void setEnabled(bool enabled);
    void set(int id);
    bool get(int& id) const;

private:
    QButtonGroup* m_group;
};

class KavoComboBoxTBase {
public:
    explicit KavoComboBoxTBase(KavoSettingsComboBox* combo = nullptr) : m_combo(combo) {}
    bool exists() const { return m_combo != nullptr; }
    KavoSettingsComboBox* combo() const { return m_combo; }
    bool set(QVariant value);
    bool get(QVariant& value) const;
    bool setText(QString text);
    bool getText(QString& text) const;
    bool setLabel(QVariant value, QString text);
    void setEnabled(QVariant value, bool enabled);

private:
    int find(const QVariant& value) const;

    KavoSettingsComboBox* m_combo;
};

class KavoFirmwareUpdateRow : public QFrame {
    Q_OBJECT
public:
    KavoFirmwareUpdateRow(KavoSettingsTab* tab, FirmwareUpdateInfo const* info);

    QString getCurrentVersionString(bool withBuild) const;
    QString getAvailableVersionString(bool withBuild) const;

    KavoSettingsLabel* currentVersionLabel() const { return m_currentLabel; }
    KavoSettingsLabel* availableVersionLabel() const { return m_availableLabel; }
    KavoSettingsPushButton* updateButton() const { return m_updateButton; }
    QLabel* alertIcon() const { return m_alertIcon; }

signals:
    void updateFirmware();

public slots:
    void focusChanged(QWidget* old, QWidget* now);

private:
    FirmwareUpdateInfo const* m_info;
    KavoSettingsLabel* m_currentLabel = nullptr;
    KavoSettingsLabel* m_availableLabel = nullptr;
    KavoSettingsPushButton* m_updateButton = nullptr;
    QLabel* m_alertIcon = nullptr;
};
