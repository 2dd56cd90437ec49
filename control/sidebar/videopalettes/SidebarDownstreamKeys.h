// The downstream keys palette: one model per downstream keyer and one section per keyer, stacked
// at a fixed pitch.
#pragma once

#include "COMPtr.h"
#include "SidebarControls.h"
#include "SidebarWidgetBase.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

#include <QList>
#include <QObject>
#include <QStringList>

class APIDownstreamKeyCallback;
class APISwitcherCallback;
class InputSourceModel;
class SidebarFragmentKeying;
class SidebarFragmentKeySources;
class SidebarFragmentMask;
class SidebarRateEdit;
class SidebarWidgetBorder;
class SidebarWidgetLabel;
class SidebarWidgetMenuButton;
class SidebarWidgetPropertyCheckBox;
class SidebarWidgetRateEditLabel;

// Each user slot has a signal that reports the same value back, apart from userResetMask, which
// carries no value. The title, the two source lists and the mask range travel one way, from the
// model outwards.
class SidebarModelDownstreamKey : public QObject {
    Q_OBJECT
public:
    // The key is kept in m_key, while no member stores the switcher itself. Without a parent, the
    // creator has to delete the model.
    SidebarModelDownstreamKey(int index, IVynSwitcherDownstreamKey* key, IVynSwitcher* switcher,
                              QObject* parent = nullptr);
    ~SidebarModelDownstreamKey() override;

    int index() const { return m_index; }
    InputSourceModel* keySources() const { return m_keySources; }
    InputSourceModel* fillSources() const { return m_fillSources; }

signals:
    void titleChanged(QString name);
    void rateChanged(int frames);
    void fillSourcesChanged(QStringList sources);
    void fillSourceChanged(int index);
    void keySourcesChanged(QStringList sources);
    void keySourceChanged(int index);
    void inverseChanged(bool inverse);
    void maskEnabledChanged(bool enabled);
    // The edges come in the same order as in userChangedMaskRect. The arguments are all doubles,
    // so a swapped pair still compiles.
    void maskRectChanged(double left, double top, double right, double bottom);
    // The limits are grouped by axis and do not line up with the edges of maskRectChanged: the
    // second value is hMax here, but top there.
    void maskRangeChanged(double hMin, double hMax, double vMin, double vMax);
    void premultipliedEnabledChanged(bool on);
    void clipChanged(double clip);
    void gainChanged(double gain);

public slots:
    void flush();
    void userChangedFillSource(int index);
    void userChangedKeySource(int index);
    void userChangedRate(int frames);
    void userChangedInverse(bool inverse);
    void userChangedMaskEnabled(bool enabled);
    void userChangedMaskRect(double left, double top, double right, double bottom);
    void userChangedPremultiplied(bool on);
    void userChangedClip(double clip);
    void userChangedGain(double gain);
    void userResetMask();

protected slots:
    void onVideoModeChanged(VynSwitcherVideoMode mode);

private:
    int m_index;
    COMPtr<IVynSwitcherDownstreamKey> m_key;
    // The four raw pointers start as null, so code that runs before the constructor has assigned
    // one can test for it.
    APIDownstreamKeyCallback* m_callback = nullptr;
    APISwitcherCallback* m_switcherCallback = nullptr;
    InputSourceModel* m_keySources = nullptr;
    InputSourceModel* m_fillSources = nullptr;
};

// The section of one keyer (272 x 440).
class SidebarWidgetDownstreamKey : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetDownstreamKey(QWidget* parent = nullptr);

    void connectToModel(SidebarModelDownstreamKey* model);
    // Places the controls; separators go to `border` in the coordinates of `palette`.
    void layoutControls(SidebarWidgetBorder* border, QWidget* palette);

    SidebarWidgetLabel* title() const { return m_title; }
    SidebarWidgetMenuButton* menu() const { return m_menu; }
    SidebarRateEdit* rate() const { return m_rate; }
    SidebarFragmentKeySources* sources() const { return m_sources; }
    SidebarWidgetPropertyCheckBox* maskSwitch() const { return m_maskSwitch; }
    SidebarFragmentMask* mask() const { return m_mask; }
    SidebarWidgetPropertyCheckBox* premultipliedSwitch() const { return m_premultiplied; }
    SidebarFragmentKeying* keying() const { return m_keying; }

private:
    // These pointers have no initialiser, so the constructor has to assign them before an accessor
    // or layoutControls reads one.
    SidebarWidgetLabel* m_title;
    SidebarWidgetMenuButton* m_menu;
    SidebarWidgetRateEditLabel* m_rateLabel;
    SidebarRateEdit* m_rate;
    SidebarFragmentKeySources* m_sources;
    SidebarWidgetPropertyCheckBox* m_maskSwitch;
    SidebarFragmentMask* m_mask;
    SidebarWidgetPropertyCheckBox* m_premultiplied;
    SidebarFragmentKeying* m_keying;
};

// The palette has a single border that its sections share, which is why layoutControls takes the
// border as a parameter.
class SidebarWidgetDownstreamKeys : public SidebarWidgetBase {
    Q_OBJECT
public:
    // Distance in pixels between the tops of neighbouring sections. A section is 440 high, so 31
    // pixels stay free between two of them, and the third section starts 2 * 471 = 942 below the
    // first. A change in section height has to be weighed against this value.
    static constexpr int kPitch = 471;

    explicit SidebarWidgetDownstreamKeys(QWidget* parent = nullptr);

    void updateLayout();
    // Refers to the member itself, so later changes to m_sections show through it.
    const QList<SidebarWidgetDownstreamKey*>& sections() const { return m_sections; }
    SidebarWidgetBorder* border() const { return m_border; }

public slots:
    void connectToModels(QList<SidebarModelDownstreamKey*> models);

private:
    SidebarWidgetBorder* m_border;
    QList<SidebarWidgetDownstreamKey*> m_sections;
};
