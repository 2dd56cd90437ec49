// The Tessara compositor palette: layout presets, cascade and per-box controls; the art layer
// and the border; copying one box's geometry to others.
#pragma once

#include "SidebarControls.h"
#include "SidebarTessaraModel.h"
#include "SidebarWidgetBase.h"

#include <QList>
#include <QSet>
#include <QStringList>

class QButtonGroup;
class QStackedWidget;
class SidebarFragmentColour;
class SidebarFragmentKeying;
class SidebarFragmentKeySources;
class SidebarFragmentLabelSliderSpinBox;
class SidebarFragmentLabelXYSpinBox;
class SidebarFragmentLightSource;
class SidebarFragmentMask;
class SidebarWidgetBorder;
class SidebarWidgetCheckBox;
class SidebarWidgetComboBox;
class SidebarWidgetLabel;
class SidebarWidgetMenuButton;
class SidebarWidgetPropertyCheckBox;
class SidebarWidgetRadioButton;
class SidebarWidgetSpinBox;
class SidebarWidgetSpinBoxLabel;
class SidebarWidgetTabButtons;
// Declared ahead because the two classes refer to each other: the box fragment's constructor takes
// a presets pointer, and the presets class keeps a list of fragments.
class SidebarWidgetTessaraBoxPresets;
class StyledPushButton;

// Controls for a single box. The accessors hand out the child widgets themselves, so outside code
// can connect to them and change them; a const fragment does not make its widgets const.
class SidebarWidgetTessaraBoxFragment : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    SidebarWidgetTessaraBoxFragment(SidebarModelTessaraBox* box, const QStringList& boxNames,
                                    SidebarWidgetTessaraBoxPresets* presets, QWidget* parent = nullptr);
    void updateLayout() override;

    SidebarWidgetMenuButton* menu() const { return m_menu; }
    SidebarWidgetComboBox* boxSelector() const { return m_selector; }
    SidebarWidgetCheckBox* enableBox() const { return m_enable; }
    SidebarWidgetComboBox* sourceList() const { return m_source; }
    SidebarFragmentLabelXYSpinBox* position() const { return m_position; }
    SidebarWidgetSpinBox* size() const { return m_size; }
    SidebarWidgetPropertyCheckBox* crop() const { return m_crop; }
    SidebarFragmentMask* mask() const { return m_mask; }

public slots:
    void setBoxEnabled(bool enabled);
    void setCropEnabled(bool enabled);

private:
    // None of these pointers has an initialiser here, so each is indeterminate until the
    // constructor sets it. A control added to this list must be created there before updateLayout
    // or an accessor can read it.
    SidebarWidgetLabel* m_title;
    SidebarWidgetMenuButton* m_menu;
    SidebarWidgetLabel* m_controlLabel;
    SidebarWidgetComboBox* m_selector;
    SidebarWidgetCheckBox* m_enable;
    SidebarWidgetLabel* m_sourceLabel;
    SidebarWidgetComboBox* m_source;
    SidebarFragmentLabelXYSpinBox* m_position;
    SidebarWidgetSpinBoxLabel* m_sizeLabel;
    SidebarWidgetSpinBox* m_size;
    SidebarWidgetPropertyCheckBox* m_crop;
    SidebarFragmentMask* m_mask;
};

// User actions leave this class as signals that carry only an index or a flag, and state comes
// back in through the public slots, so it needs no access to the switcher interfaces.
class SidebarWidgetTessaraBoxPresets : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetTessaraBoxPresets(QWidget* parent = nullptr);

    // Both arguments have a counterpart in SidebarModelTessara: isCascadeAvailable() and
    // getBoxModels(). The list is a copy, but the box models in it are children of the compositor
    // model, so the pointers must not be used after that model is destroyed.
    void connectToBoxes(bool cascadeAvailable, QList<SidebarModelTessaraBox*> boxes);
    void updateLayout() override;

    SidebarWidgetCheckBox* cascade() const { return m_cascade; }
    bool cascadeShown() const { return m_cascadeShown; }
    const QList<SidebarWidgetPixmapButton*>& layoutButtons() const { return m_layoutButtons; }
    const QList<SidebarWidgetTessaraBoxFragment*>& fragments() const { return m_fragments; }
    QStackedWidget* fragmentStack() const { return m_stack; }

signals:
    // The signature fits SidebarModelTessara::userChangedLayoutPreset, which knows layouts 0 to 3.
    // Another index is not ignored there: it yields a preset in which all four boxes are disabled.
    void layoutButtonPressed(int index);
    void tessaraCascadeChecked(bool checked);

public slots:
    void setActiveBox(int index);
    void onTessaraCascadeChanged(bool cascade);

protected slots:
    // The slot receives no index, so the pressed button has to be identified by other means before
    // layoutButtonPressed can report its number.
    void onLayoutButtonPressed();

private:
    SidebarWidgetLabel* m_title;
    SidebarWidgetCheckBox* m_cascade;
    int m_cascadeOffset = 0;
    bool m_cascadeShown = false;
    QList<SidebarWidgetPixmapButton*> m_layoutButtons;
    QList<SidebarWidgetTessaraBoxFragment*> m_fragments;
    QStackedWidget* m_stack;
};

// Serves two models, the compositor's and its border's, which are connected separately because a
// compositor may have no border model.
class SidebarWidgetTessaraArt : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetTessaraArt(QWidget* parent = nullptr);

    void connectToModel(SidebarModelTessara* model);
    // The overload is picked by the pointer's static type, so a bare nullptr would be ambiguous.
    // SidebarModelTessara::getBorder() returns null for a compositor without a border, and that
    // null pointer selects this overload.
    void connectToModel(SidebarModelTessaraBorder* border);
    void updateLayout() override;

    SidebarFragmentKeySources* sources() const { return m_sources; }
    SidebarWidgetRadioButton* foreground() const { return m_foreground; }
    SidebarWidgetRadioButton* background() const { return m_background; }
    SidebarWidgetPropertyCheckBox* premultiplied() const { return m_premultiplied; }
    SidebarFragmentKeying* keying() const { return m_keying; }
    SidebarWidgetPropertyCheckBox* border() const { return m_border; }
    SidebarWidgetComboBox* style() const { return m_style; }
    SidebarFragmentColour* colour() const { return m_colour; }
    // Outer width, inner width, outer soften, inner soften, bevel position, bevel soften.
    const QList<SidebarFragmentLabelSliderSpinBox*>& values() const { return m_values; }
    SidebarFragmentLightSource* lightSource() const { return m_light; }
    SidebarWidgetLabel* placeInLabel() const { return m_placeIn; }

signals:
    void artOptionChanged(VynSwitcherTessaraArtOption option);
    void borderStyleChanged(VynSwitcherBorderBevelOption option);
    // Inner comes before outer here and in the matching setters, as in
    // SidebarModelTessaraBorder::userChangedBorderWidth. The list returned by values() has outer
    // first, so its index 1 belongs to the first argument and index 0 to the second; softness is
    // swapped in the same way with indexes 3 and 2.
    void borderWidthChanged(double inner, double outer);
    void borderSoftnessChanged(double inner, double outer);

public slots:
    void onCascadeSlaveChanged(bool slave);
    // Fits the model's enableSlaveBorders signal, which reports whether the first compositor shows
    // its art in the background.
    void onEnableSlaveBorders(bool enabled);
    void setArtOption(VynSwitcherTessaraArtOption option);
    void setPremultipliedEnabled(bool enabled);
    void setBorderEnabled(bool enabled);
    void setBorderStyle(VynSwitcherBorderBevelOption option);
    void setBorderWidth(double inner, double outer);
    void setBorderSoftness(double inner, double outer);
    void updateEnablement();
    void updateBorderEnablement();

protected slots:
    void onFgBgChanged();
    // A control reports one value, while borderWidthChanged carries both widths, so the value that
    // did not change has to be supplied too. The same holds for the softness slot below.
    void onBorderWidthChanged(double value);
    void onBorderSoftChanged(double value);
    void onBorderStyleChanged();

private:
    bool artInFront() const;

    SidebarFragmentKeySources* m_sources;
    SidebarWidgetLabel* m_placeIn;
    SidebarWidgetRadioButton* m_foreground;
    SidebarWidgetRadioButton* m_background;
    SidebarWidgetPropertyCheckBox* m_premultiplied;
    SidebarFragmentKeying* m_keying;
    SidebarWidgetPropertyCheckBox* m_border;
    SidebarWidgetLabel* m_styleLabel;
    SidebarWidgetComboBox* m_style;
    SidebarFragmentColour* m_colour;
    QList<SidebarFragmentLabelSliderSpinBox*> m_values;
    SidebarWidgetLabel* m_shadow;
    SidebarFragmentLightSource* m_light;
    // All three flags start false, which is the state in force until a model or a slot call says
    // otherwise.
    bool m_hasBorder = false;
    bool m_cascadeSlave = false;
    bool m_slaveBordersEnabled = false;
};

// Collects one source box and a set of destinations; the copying itself is left to whoever
// receives the request signal.
class SidebarWidgetTessaraCopy : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarWidgetTessaraCopy(QWidget* parent = nullptr);

    void setBoxCount(int count);
    void updateLayout() override;

    const QList<SidebarWidgetRadioButton*>& fromButtons() const { return m_from; }
    const QList<SidebarWidgetCheckBox*>& toBoxes() const { return m_to; }
    SidebarWidgetCheckBox* toAll() const { return m_toAll; }
    StyledPushButton* copyButton() const { return m_copy; }

signals:
    // Indexes count from zero in the order of SidebarModelTessara::getBoxModels(). The model's
    // userCopyBoxSettings drops the source from the set and skips indexes out of range, so a set
    // made by "all" may include the source.
    void copyBoxSettingsRequest(int source, QSet<int> destBoxes);

protected slots:
    void onCheckBoxChanged();
    void onCheckBoxAllChanged();
    void onCopyButtonPressed();
    void updateCopyBtnEnablement();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarWidgetLabel* m_fromLabel;
    SidebarWidgetLabel* m_toLabel;
    // A QButtonGroup is not a widget and has no place in the layout. It ties checkable buttons
    // together, exclusively by default, so that checking one of them unchecks the previous one.
    QButtonGroup* m_group;
    QList<SidebarWidgetRadioButton*> m_from;
    QList<SidebarWidgetCheckBox*> m_to;
    SidebarWidgetCheckBox* m_toAll;
    StyledPushButton* m_copy;
};

// The palette as a whole: tab buttons and a stack of pages, with the presets, art and copy widgets
// kept as separate members so that each can be connected to its own part of the model.
class SidebarWidgetTessara : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetTessara(QWidget* parent = nullptr);

    void connectToModel(SidebarModelTessara* model);

    SidebarWidgetTabButtons* tabs() const { return m_tabs; }
    QStackedWidget* pages() const { return m_stack; }
    SidebarWidgetTessaraBoxPresets* presets() const { return m_presets; }
    SidebarWidgetTessaraArt* art() const { return m_art; }
    SidebarWidgetTessaraCopy* copy() const { return m_copy; }

protected slots:
    void onTabChanged(int index);

private:
    SidebarWidgetBorder* m_borderPainter;
    SidebarWidgetTabButtons* m_tabs;
    QStackedWidget* m_stack;
    SidebarWidgetTessaraBoxPresets* m_presets;
    SidebarWidgetTessaraArt* m_art;
    SidebarWidgetTessaraCopy* m_copy;
};
