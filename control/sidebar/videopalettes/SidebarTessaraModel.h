// The Tessara compositor's palette models: the art settings with the cascade of two compositors,
// one model per box, and the border.
#pragma once

#include "APIInput.h"
#include "APIVideoObjects.h"
#include "COMPtr.h"
#include "TessaraLayoutPresets.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QStringList>

class APISwitcherCallback;
class InputSourceModel;

// A plain int, so that the unscoped reset codes of the box model convert to it implicitly. The
// compiler does not reject other numbers; userReset ignores them.
typedef int ResetAction;

// Model of one box. Signals of the base class report what the switcher holds, and the userChanged
// slots write to it; no edited value is stored here in between.
class SidebarModelTessaraBox : public APITessaraBoxCallback {
    Q_OBJECT
public:
    // userReset codes.
    enum : int { kResetPosition = 0, kResetSize = 1, kResetCrop = 2, kResetAll = 3 };

    SidebarModelTessaraBox(IVynSwitcher* switcher, IVynSwitcherTessaraBox* box, QObject* parent = nullptr);
    ~SidebarModelTessaraBox() override;

    // Lets the compositor model write a preset straight to the switcher. The result can be null,
    // and callers have to test for it.
    IVynSwitcherTessaraBox* box() const { return m_box.get(); }
    InputSourceModel* sourceList() const { return m_sources; }

signals:
    // Carries an index into sourceList(), unlike the signal of the same name in the base class,
    // which carries the switcher's input. This declaration hides that one, so connect to the base
    // signal through the base class's name.
    void sourceChanged(int index);
    void sourcesChanged(QStringList sources);
    void cropRangeChanged(double hMin, double hMax, double vMin, double vMax);
    // Emitted with the crop range whenever the video mode is reported, since both depend on its
    // aspect ratio.
    void positionRangeChanged(double xMin, double xMax, double yMin, double yMax);

public slots:
    void flush();
    void userChangedEnabled(bool enabled);
    void userChangedSource(int index);
    void userChangedPosition(double xPos, double yPos);
    void userChangedSize(double size);
    void userChangedCropEnabled(bool cropped);
    void userChangedCrop(double left, double top, double right, double bottom);
    void userReset(ResetAction action);

protected slots:
    void onVideoModeChanged(VynSwitcherVideoMode mode);

private:
    COMPtr<IVynSwitcherTessaraBox> m_box;
    // Null when the box's input mask could not be read. A child of this object, as is the switcher
    // callback.
    InputSourceModel* m_sources = nullptr;
    APISwitcherCallback* m_switcherCallback = nullptr;
};

class SidebarModelTessaraBorder : public APITessaraBorderCallback {
    Q_OBJECT
public:
    SidebarModelTessaraBorder(IVynSwitcherTessaraBorder* border, QObject* parent = nullptr);
    ~SidebarModelTessaraBorder() override;

public slots:
    void userChangedBorderEnabled(bool enabled);
    void userChangedBorderColor(double hue, double sat, double luma);
    void userChangedBorderBevelOption(VynSwitcherBorderBevelOption option);
    void userChangedBorderWidth(double innerWidth, double outerWidth);
    void userChangedBorderSoftness(double innerSoft, double outerSoft);
    void userChangedBorderBevelSoftness(double soft);
    void userChangedBorderBevelPosition(double position);
    void userChangedBorderLightSource(double direction, double altitude);

private:
    COMPtr<IVynSwitcherTessaraBorder> m_border;
};

// Model of one compositor, and owner of its box and border models. It can be incomplete after
// construction, because building stops at the first required call that fails.
class SidebarModelTessara : public APIInputTessaraCallback {
    Q_OBJECT
public:
    // The number counts from 1. From 2 upwards, the model also follows the first compositor's art
    // option.
    SidebarModelTessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor, int compositorNumber,
                        QObject* parent = nullptr);
    ~SidebarModelTessara() override;

    // Returns a copy of the list, in box index order. The models stay owned by this object, and
    // the list is empty if building stopped early.
    QList<SidebarModelTessaraBox*> getBoxModels() const { return m_boxes; }
    // Null when the compositor supports no border.
    SidebarModelTessaraBorder* getBorder() const { return m_border; }
    int compositorNumber() const { return m_number; }
    bool isCascadeAvailable() const { return m_cascadeAvailable; }

signals:
    void fillSourceChanged(int index);
    void fillSourcesChanged(QStringList sources);
    void cutSourceChanged(int index);
    void cutSourcesChanged(QStringList sources);
    void borderWidthScaleChanged(double min, double max);
    void tessaraCascadeChanged(bool cascade);
    // Emitted only by a model with number 2 or above, when the first compositor reports its art
    // option.
    void enableSlaveBorders(bool enabled);

public slots:
    void flush();
    void userChangedFillSource(int index);
    void userChangedCutSource(int index);
    void userChangedArtOption(VynSwitcherTessaraArtOption option);
    void userChangedPremultiplied(bool enabled);
    void userChangedClip(double clip);
    void userChangedGain(double gain);
    void userChangedInverse(bool inverse);
    void userChangedLayoutPreset(int presetIndex);
    // The set is taken by value because the method removes the source index from it.
    void userCopyBoxSettings(int sourceBoxIndex, QSet<int> destBoxes);
    void userChangedTessaraCascade(bool cascade);

protected slots:
    void onVideoModeChanged(VynSwitcherVideoMode mode);
    void onMasterTessaraArtChanged(VynSwitcherTessaraArtOption option);

private:
    void build();

    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputTessara> m_tessara;
    int m_number;
    bool m_cascadeAvailable = false;
    InputSourceModel* m_fillSources = nullptr;
    InputSourceModel* m_cutSources = nullptr;
    SidebarModelTessaraBorder* m_border = nullptr;
    QList<SidebarModelTessaraBox*> m_boxes;
    APISwitcherCallback* m_switcherCallback = nullptr;
    // Set only when the number is 2 or above and a compositor was found among the switcher's
    // inputs.
    APIInputTessaraCallback* m_firstCompositor = nullptr;
};

// Has to stand outside any namespace. It makes the type known at compile time; the model's
// constructor registers it by name at run time.
Q_DECLARE_METATYPE(QSet<int>)
