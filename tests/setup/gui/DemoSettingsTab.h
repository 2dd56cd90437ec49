// A settings tab that builds every row kind, for the layout tests and the Xvfb demo.
#pragma once

#include "CardSections.h"
#include "SettingsTab.h"

#include <QPainter>
#include <QPixmap>

// Builds a settings page with two sections of sample rows and keeps pointers to the parts that a
// test or demo wants to reach. Everything happens in the constructor, and the order of its calls
// is the order of the page: rows follow the section they belong to, and the call that ends the tab
// comes last. Plain coloured pixmaps serve as pictures, so no image files are needed.
inline QPixmap demoPicture(int w, int h, QColor c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

class DemoSettingsTab : public SettingsTab {
public:
    explicit DemoSettingsTab(QWidget* parent) : SettingsTab(parent)
    {
        addHeader(QStringLiteral("Network"), QString(), true);
        network = addSection(QStringLiteral("Network"));
        addBookmark(QStringLiteral("Addresses"));
        name = addLabelRow(QStringLiteral("Device Name:"), QStringLiteral("<b>Studio</b> A"));
        address = addLineEditRow(QStringLiteral("IP Address:"), IpAddress);
        // The radio rows added before endRadioGroup form one group with the ids 0, 1 and 2; only
        // the first button is kept in a member.
        beginRadioGroup(QStringLiteral("Mode:"));
        dhcp = addRadioButtonRow(QStringLiteral("DHCP"), 0);
        addRadioButtonRow(QStringLiteral("Static IP"), 1);
        addRadioButtonRow(QStringLiteral("Link local"), 2);
        endRadioGroup();
        combo = addComboBoxRow(QStringLiteral("Standard:"), SettingsComboBox::ComboWidth(240));
        combo->addItems({QStringLiteral("1080p25"), QStringLiteral("1080p50"), QStringLiteral("2160p25")});
        check = addCheckBoxRow(QStringLiteral("Tally:"), QStringLiteral("Send tally"));
        audio = addSection(QStringLiteral("Audio"));
        addBookmark(QStringLiteral("Levels"));
        gain = addSliderRowWithEditableValue(QStringLiteral("Gain:"), -60, 6, 1, QStringLiteral("dB"), true, 0);
        trim = addSliderRowWithEditableValue(QStringLiteral("Trim:"), -60, 6, 1, QStringLiteral("dB"), false, 0);
        // Takes both slider pointers, so the two rows have to be created before the link.
        link = linkSliders(gain, trim, SliderLink::Absolute);
        push = addCardPushButtonRow(QStringLiteral("Levels:"), QStringLiteral("Reset"));
        alert = addAlert(QStringLiteral("Status:"), QStringLiteral("Clipping"), QStringLiteral("Clear"), true);
        // Passes the addresses of the members so that the call can fill them in. Their nullptr
        // initialisers run before the constructor body and so cannot overwrite the result.
        addCheckBoxGroup(QStringLiteral("Inputs:"), {&in1, &in2, &in3},
                         {QStringLiteral("Input 1"), QStringLiteral("Input 2"), QStringLiteral("Input 3")});
        GridSettings settings;
        settings.columns = 3;
        // Pictures, ids and captions are parallel lists matched by position: id 1 is the dark cyan
        // picture with the caption "Split". They must stay the same length.
        addImageButtonGroup(QStringLiteral("Layout:"),
                            QVector<QPixmap>{demoPicture(60, 40, Qt::darkGray), demoPicture(60, 40, Qt::darkCyan),
                                             demoPicture(60, 40, Qt::darkRed)},
                            {0, 1, 2}, {QStringLiteral("Full"), QStringLiteral("Split"), QStringLiteral("Quad")},
                            &images, settings);
        addMessageRow(QStringLiteral("Changes take effect after Save."), {}, true);
        endSettingsTab();
    }

    CardSection* network = nullptr;
    CardSection* audio = nullptr;
    SettingsLabel* name = nullptr;
    SettingsLineEdit* address = nullptr;
    SettingsRadioButton* dhcp = nullptr;
    SettingsComboBox* combo = nullptr;
    SettingsCheckBox* check = nullptr;
    SettingsSliderWithEditableValue* gain = nullptr;
    SettingsSliderWithEditableValue* trim = nullptr;
    SliderLink* link = nullptr;
    CardPushButton* push = nullptr;
    SettingsAlertAndResponse alert;
    SettingsCheckBox* in1 = nullptr;
    SettingsCheckBox* in2 = nullptr;
    SettingsCheckBox* in3 = nullptr;
    QVector<ImageGroupButton*> images;
};
