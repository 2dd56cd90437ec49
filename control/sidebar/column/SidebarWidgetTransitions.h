// The transitions palette: five tabs (mix, dip, wipe, stinger, DVE) over one fragment per style,
// connected to the transition models of the selected mix-effect block. Setters are the model's
// reports and never emit; the signals carry the operator's changes.
#pragma once

#include "SidebarWidgetBase.h"
#include "SidebarControls.h"
#include "VynSwitcherTypes.h"

#include <QStringList>
#include <QVector>

// Only pointers to these types appear below, so declaring them is enough. Code that calls into an
// object returned by an accessor must include that type's own header.
class QStackedWidget;
class SidebarFragmentDirection;
class SidebarFragmentKeying;
class SidebarFragmentLabelSliderSpinBox;
class SidebarFragmentLabelXYSpinBox;
class SidebarModelTransitions;
class SidebarRateEdit;
class SidebarWidgetBorder;
class SidebarWidgetComboBox;
class SidebarWidgetDVETransition;
class SidebarWidgetLabel;
class SidebarWidgetPropertyCheckBox;
class SidebarWidgetRateEditLabel;
class SidebarWidgetTabButtons;

// Serves the mix tab and is also the base of the dip and wipe fragments, so each of the three
// objects has its own rate editor and its own rateChanged. Setting the rate on one object does not
// set it on the others.
class SidebarWidgetMixTransition : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetMixTransition(QWidget* parent = nullptr);

    SidebarRateEdit* rateEdit() const { return m_rate; }
    SidebarWidgetRateEditLabel* rateLabel() const { return m_rateLabel; }
    void updateLayout() override;

signals:
    void rateChanged(int frames);

public slots:
    void setRate(int frames);

protected:
    // Protected, so that the updateLayout overrides of the derived fragments can reach the rate
    // row and place it among their own fields.
    SidebarWidgetRateEditLabel* m_rateLabel;
    SidebarRateEdit* m_rate;
};

// Adds a source list to the inherited rate. Whoever connects this fragment needs rateChanged from
// the base as well as sourceChanged.
class SidebarWidgetDipTransition : public SidebarWidgetMixTransition {
    Q_OBJECT
public:
    explicit SidebarWidgetDipTransition(QWidget* parent = nullptr);

    SidebarWidgetComboBox* sourceList() const { return m_list; }
    void updateLayout() override;

signals:
    void sourceChanged(int index);

public slots:
    void setSource(int index);
    // Sources are named by position, so an index in setSource or sourceChanged has meaning only
    // against the list in force at that time.
    void setSourceList(QStringList sources);

private:
    SidebarWidgetLabel* m_label;
    SidebarWidgetComboBox* m_list;
};

class SidebarWidgetWipeTransition : public SidebarWidgetMixTransition {
    Q_OBJECT
public:
    // Control flags of a pattern: which position and symmetry fields it uses.
    enum { kHorizontal = 1, kVertical = 2, kSymmetry = 4 };
    // Ties a button to the pattern it stands for and to the fields that pattern uses. None of the
    // three members has a default value, so fill in all of them when making an entry.
    struct StyleButton {
        VynSwitcherPatternStyle pattern;
        SidebarWidgetPixmapButton* button;
        // Control flags added together: 3 means both position axes without symmetry, 5 means
        // horizontal position with symmetry, 0 means none of these fields.
        int flags;
    };

    explicit SidebarWidgetWipeTransition(QWidget* parent = nullptr);

    // Refers to the member itself, so the reference must not be used once the fragment is gone.
    const QVector<StyleButton>& styleButtons() const { return m_buttons; }
    SidebarFragmentLabelSliderSpinBox* symmetryBox() const { return m_symmetry; }
    SidebarFragmentLabelXYSpinBox* positionBox() const { return m_position; }
    SidebarFragmentDirection* direction() const { return m_direction; }
    SidebarFragmentLabelSliderSpinBox* widthBox() const { return m_width; }
    SidebarFragmentLabelSliderSpinBox* softnessBox() const { return m_softness; }
    SidebarWidgetLabel* fillLabel() const { return m_fillLabel; }
    SidebarWidgetComboBox* fillList() const { return m_fillList; }
    SidebarWidgetLabel* borderTitle() const { return m_border; }
    void updateLayout() override;

signals:
    void patternChanged(VynSwitcherPatternStyle pattern);
    void borderSizeChanged(double size);
    void borderSourceChanged(int index);
    void symmetryChanged(double symmetry);
    void softnessChanged(double soft);
    // Both axes travel in one signal, so a change to one of them still has to carry the current
    // value of the other.
    void offsetChanged(double hOffset, double vOffset);
    void reverseChanged(bool reverse);
    void flipFlopChanged(bool flipFlop);

public slots:
    void setPattern(VynSwitcherPatternStyle pattern);
    void setBorderSize(double size);
    void setBorderSource(int index);
    void setBorderSourceList(QStringList sources);
    void setSymmetry(double symmetry);
    void setSoftness(double soft);
    void setOffset(double hOffset, double vOffset);
    void setReverse(bool reverse);
    void setFlipFlop(bool flipFlop);

protected slots:
    void onStyleButtonClicked();

private:
    QVector<StyleButton> m_buttons;
    SidebarFragmentLabelSliderSpinBox* m_symmetry;
    SidebarFragmentLabelXYSpinBox* m_position;
    SidebarFragmentDirection* m_direction;
    SidebarWidgetLabel* m_border;
    SidebarFragmentLabelSliderSpinBox* m_width;
    SidebarFragmentLabelSliderSpinBox* m_softness;
    SidebarWidgetLabel* m_fillLabel;
    SidebarWidgetComboBox* m_fillList;
};

// Derives from the fragment base directly, so it has no inherited rate editor and no rateChanged:
// its timing is four separate frame counts. It declares no updateLayout either and uses the base
// class's.
class SidebarWidgetStingerTransition : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetStingerTransition(QWidget* parent = nullptr);

    SidebarWidgetComboBox* sourceList() const { return m_list; }
    SidebarRateEdit* durationEdit() const { return m_duration; }
    SidebarRateEdit* triggerEdit() const { return m_trigger; }
    SidebarRateEdit* mixEdit() const { return m_mix; }
    SidebarRateEdit* prerollEdit() const { return m_preroll; }
    SidebarWidgetPropertyCheckBox* premultipliedBox() const { return m_premultiplied; }
    SidebarFragmentKeying* keying() const { return m_keying; }

signals:
    void sourceChanged(int index);
    void durationChanged(int frames);
    void triggerChanged(int frames);
    void mixChanged(int frames);
    void prerollChanged(int frames);
    void premultipliedChanged(bool premultiplied);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

public slots:
    void setSource(int index);
    void setSourceList(QStringList sources);
    void setDuration(int frames);
    void setTrigger(int frames);
    void setMix(int frames);
    void setPreroll(int frames);
    void setPremultiplied(bool on);
    void setClip(double clip);
    void setGain(double gain);
    void setInverse(bool inverse);

private:
    SidebarWidgetComboBox* m_list;
    SidebarRateEdit* m_duration;
    SidebarRateEdit* m_trigger;
    SidebarRateEdit* m_mix;
    SidebarRateEdit* m_preroll;
    SidebarWidgetPropertyCheckBox* m_premultiplied;
    // Clip, gain and inverse have no separate fields in this class; this fragment is the member
    // that stands for them.
    SidebarFragmentKeying* m_keying;
};

// Holds one fragment for each style beside the tab bar and the stack. Style and tab are linked in
// both directions: setCurrentTabByStyle starts from a style, onTabChanged from a tab index.
class SidebarWidgetTransitions : public SidebarWidgetSwitchingModel {
    Q_OBJECT
public:
    explicit SidebarWidgetTransitions(QWidget* parent = nullptr);

    SidebarWidgetTabButtons* tabs() const { return m_tabs; }
    QStackedWidget* stack() const { return m_stack; }
    SidebarWidgetBorder* border() const { return m_border; }
    SidebarWidgetMixTransition* mixFragment() const { return m_mix; }
    SidebarWidgetDipTransition* dipFragment() const { return m_dip; }
    SidebarWidgetWipeTransition* wipeFragment() const { return m_wipe; }
    SidebarWidgetStingerTransition* stingerFragment() const { return m_stinger; }
    SidebarWidgetDVETransition* dveFragment() const { return m_dve; }

    // Chosen when the argument is already typed as the transitions model; a plain QObject pointer
    // goes to the virtual slot below. A bare nullptr fits both overloads and does not compile, and
    // taking the slot's address needs qOverload or a cast.
    void connectToModel(SidebarModelTransitions* model);

public slots:
    void disconnectFromModel(QObject* model) override;
    void connectToModel(QObject* model) override;
    void setCurrentTabByStyle(VynSwitcherTransitionStyle style);

protected slots:
    void onTabChanged(int index);

private:
    SidebarWidgetBorder* m_border;
    QStackedWidget* m_stack;
    SidebarWidgetTabButtons* m_tabs;
    SidebarWidgetMixTransition* m_mix;
    SidebarWidgetDipTransition* m_dip;
    SidebarWidgetWipeTransition* m_wipe;
    SidebarWidgetStingerTransition* m_stinger;
    SidebarWidgetDVETransition* m_dve;
};
