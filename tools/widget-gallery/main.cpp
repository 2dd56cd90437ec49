// ixor-widget-gallery [--seconds N]
// Shows everything the widget toolkit draws: the four font weights, the named colours, every
// built-in image, the styled controls and the dialog frames. With --seconds the program quits by
// itself after N seconds (for screenshots).
#include "ColourPalette.h"
#include "IPAddressEdit.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "Tabs.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kImages[] = {
    ":/Common_Close_Default", ":/Common_Close_Push", ":/Common_Checkbox_Default", ":/Common_Checkbox_Checked",
    ":/Common_Checkbox_Checked_Partially", ":/Common_Checkbox_disabled_Default",
    ":/Common_Checkbox_disabled_Checked", ":/Sidebar_Spinner_Top_Default", ":/Sidebar_Spinner_Top_Push",
    ":/Sidebar_Spinner_Top_Disabled", ":/Sidebar_Spinner_Bottom_Default", ":/Sidebar_Spinner_Bottom_Push",
    ":/Sidebar_Spinner_Bottom_Disabled", ":/Sidebar_Dropdown_Arrow_Default", ":/AudioMixer_Veltrix_monitor_volume_knob",
    ":/AudioMixer_Veltrix_monitor_volume_slider", ":/AudioMixer_Veltrix_Fader", ":/Footer_tab_active",
};

struct NamedColour {
    const char* name;
    const QColor* colour;
};

const NamedColour kSwatches[] = {
    {"DawnOrange", &ColourPalette::kDawnOrange}, {"ProgramRed", &ColourPalette::kProgramRed},
    {"Green", &ColourPalette::kGreen},           {"Yellow", &ColourPalette::kYellow},
    {"OceanBlue", &ColourPalette::kOceanBlue},   {"Teal", &ColourPalette::kTeal},
    {"BonesGrey", &ColourPalette::kBonesGrey},   {"SmokeGrey", &ColourPalette::kSmokeGrey},
    {"StormGrey", &ColourPalette::kStormGrey},   {"HurricaneGrey", &ColourPalette::kHurricaneGrey},
    {"LCDGrey", &ColourPalette::kLCDGrey},       {"QzCyan", &ColourPalette::kQzCyan},
};

// A strip of swatches and rounded panels drawn with the toolkit's painter.
class PaintStrip : public QWidget {
public:
    PaintStrip() { setFixedSize(12 * 44, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        SwitcherPainter p(this);
        int x = 0;
        for (const NamedColour& c : kSwatches) {
            p.setPen(QPen(ColourPalette::kBlack, 1));
            p.setBrush(*c.colour);
            p.drawRect(QRect(x, 0, 36, 24));
            x += 44;
        }
        p->setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ColourPalette::kHurricaneGrey, 1));
        p.setBrush(ColourPalette::kAsphaltGrey);
        p.drawRoundedRectHQ(QRect(0, 32, 64, 22), 11, 11);
        p.setPen(QPen(ColourPalette::kDawnOrange, 2));
        p.setBrush(ColourPalette::kBlack3);
        p.drawRoundedRectHQ(QRect(80, 32, 120, 28), 5, 5);
        p.drawTiledPixmap(QRectF(220, 32, 160, 28), SwitcherPixmap(":/Common_Checkbox_Checked"), QPointF(220, 32));
    }
};

class GalleryPage : public TabbedDialogPage {
public:
    explicit GalleryPage(const QString& text)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new StyledSliderSpinBox(text));
        auto* check = new StyledCheckBox("Apply to all inputs", false);
        check->setChecked(true);
        layout->addWidget(check);
        layout->addStretch();
    }
    void setSwitcher(IVynSwitcher*) override {}
};

QWidget* buildGallery()
{
    auto* window = new QWidget;
    window->setWindowTitle("Widget gallery");
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ColourPalette::kBackgroundColour);
    window->setPalette(pal);
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);

    // Fonts: the four weights at a few size types.
    auto* fonts = new QGridLayout;
    const char* weights[] = {"Light", "Regular", "SemiBold", "Bold"};
    for (unsigned w = 0; w < 4; ++w) {
        auto* big = new StyledLabelWithFont(SwitcherFont(5, w, false), QString("Vyn Open Sans %1").arg(weights[w]));
        big->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fonts->addWidget(big, 0, int(w));
        auto* small = new StyledLabelWithFont(SwitcherFont(11, w, false), "Program Preview 1080p59.94");
        small->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fonts->addWidget(small, 1, int(w));
    }
    root->addLayout(fonts);
    root->addWidget(new PaintStrip);

    // Every built-in image at its logical size.
    auto* images = new QHBoxLayout;
    images->setSpacing(8);
    for (const char* name : kImages) {
        auto* l = new QLabel;
        l->setPixmap(SwitcherPixmap(name));
        l->setToolTip(name);
        images->addWidget(l);
    }
    images->addStretch();
    root->addLayout(images);

    // Controls.
    auto* controls = new QGridLayout;
    controls->setHorizontalSpacing(12);
    controls->setVerticalSpacing(8);
    controls->addWidget(new StyledLabel("Name"), 0, 0);
    auto* name = new StyledLineEdit;
    name->setText("Camera 1");
    name->setMaxByteSize(20);
    controls->addWidget(name, 0, 1);
    controls->addWidget(new StyledLabel("Address"), 0, 2);
    auto* good = new IPAddressEdit(nullptr, false);
    good->setText("192.168.10.240");
    controls->addWidget(good, 0, 3);
    auto* bad = new IPAddressEdit(nullptr, false);
    bad->setText("192.168.1");
    controls->addWidget(bad, 0, 4);

    auto* normal = new StyledPushButton("Cancel");
    controls->addWidget(normal, 1, 1);
    auto* def = new StyledPushButton("Connect");
    def->setDefault(true);
    controls->addWidget(def, 1, 2);
    auto* on = new StyledPushButton("Loop");
    on->setCheckable(true);
    on->setChecked(true);
    controls->addWidget(on, 1, 3);
    auto* off = new StyledPushButton("Disabled");
    off->setEnabled(false);
    controls->addWidget(off, 1, 4);

    auto* c1 = new StyledCheckBox("Unchecked", false);
    controls->addWidget(c1, 2, 1);
    auto* c2 = new StyledCheckBox("Checked", false);
    c2->setChecked(true);
    controls->addWidget(c2, 2, 2);
    auto* c3 = new StyledCheckBox("Partly", false);
    c3->setTristate(true);
    c3->setCheckState(Qt::PartiallyChecked);
    controls->addWidget(c3, 2, 3);
    auto* c4 = new StyledCheckBox("Disabled", false);
    c4->setChecked(true);
    c4->setEnabled(false);
    controls->addWidget(c4, 2, 4);

    auto* spin = new StyledSpinBox;
    spin->setRange(0, 100);
    spin->setValue(42);
    spin->setFixedSize(70, 25);
    controls->addWidget(spin, 3, 1);
    auto* ispin = new StyledIntegerSpinBox;
    ispin->setRange(0, 10);
    ispin->setValue(10);
    ispin->setFixedSize(70, 25);
    controls->addWidget(ispin, 3, 2);
    auto* slider = new StyledSliderSpinBox("Gain");
    slider->setValue(65);
    controls->addWidget(slider, 3, 3, 1, 2);

    auto* list = new StyledListWidget;
    list->addItems({"Black", "Colour Bars", "Camera 1", "Camera 2", "Media Player 1"});
    list->setCurrentRow(2);
    list->setFixedHeight(5 * 22 + 4);
    controls->addWidget(list, 4, 1, 1, 2);
    auto* text = new StyledTextEdit;
    text->setPlainText("Macro description <b>stays plain</b>");
    text->setFixedHeight(60);
    controls->addWidget(text, 4, 3, 1, 2);
    root->addLayout(controls);

    // Footer tabs.
    auto* footer = new Tabs;
    auto* t1 = new TabButton("Switcher", ":/Sidebar_Spinner_Top_Default", ":/Sidebar_Spinner_Top_Push");
    auto* t2 = new TabButton("Media", ":/Sidebar_Spinner_Bottom_Default", ":/Sidebar_Spinner_Bottom_Push");
    footer->insertTab(0, t1);
    footer->insertTab(1, t2);
    root->addWidget(footer, 0, Qt::AlignLeft);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    SwitcherFont::loadBaseFonts();
    SwitcherFont::setLanguage("en");
    QFile sheet(":/StyleSheet");
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    QWidget* gallery = buildGallery();
    gallery->move(0, 0);
    gallery->show();

    auto* dialog = new SwitcherDialog(gallery);
    dialog->setWindowTitle("Connection");
    dialog->setAlwaysShowCentered(false);
    dialog->resize(360, 200);
    dialog->addButton("Cancel", 0);
    dialog->addButton("Connect", 1)->setDefault(true);
    dialog->setCloseButtonVisible(true);
    auto* address = new IPAddressEdit(dialog, false);
    address->setText("10.0.0.20");
    address->setGeometry(40, 70, 280, 25);
    dialog->move(gallery->frameGeometry().right() + 20, 0);
    dialog->show();

    auto* tabbed = new TabbedDialog(gallery);
    tabbed->setWindowTitle("Preferences");
    tabbed->setAlwaysShowCentered(false);
    tabbed->resize(460, 260);
    tabbed->addPage("General", new GalleryPage("Volume"));
    tabbed->addPage("Audio", new GalleryPage("Level"));
    tabbed->addPage("Network", new GalleryPage("Rate"));
    tabbed->addButton("Cancel", 0);
    tabbed->addButton("Save", 1);
    tabbed->setCloseButtonVisible(true);
    tabbed->move(gallery->frameGeometry().right() + 20, 220);
    tabbed->show();

    const int seconds = app.arguments().size() > 2 && app.arguments()[1] == "--seconds"
                            ? app.arguments()[2].toInt()
                            : 0;
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    delete gallery;
    return rc;
}
