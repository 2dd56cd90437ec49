// The transition settings of one mix-effect block for the transitions palette: one model per
// transition style. The models keep no copy of the switcher's values; every value comes from the
// wrappers' change signals, and flush() makes a full set of them.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

#include <QObject>
#include <QStringList>

class APITransitionDVEParametersCallback;
class APITransitionDipParametersCallback;
class APITransitionMixParametersCallback;
class APITransitionStingerParametersCallback;
class APITransitionWipeParametersCallback;
class InputSourceModel;

// The plainest of the style models, with the rate as its only value. The others follow its
// pattern: changed signals lead to the palette, userChanged slots lead to the switcher, and a
// callback object listens in between.
class SidebarModelMixTransition : public QObject {
    Q_OBJECT
public:
    // The switcher is unused but keeps the constructor in the form that the shared creation
    // template expects.
    SidebarModelMixTransition(IVynSwitcher* switcher, IVynSwitcherTransitionMixParameters* params, QObject* parent);

    IVynSwitcherTransitionMixParameters* parameters() const { return m_params.get(); }

signals:
    void rateChanged(int frames);

public slots:
    void flush();
    void userChangedRate(int frames);

private:
    COMPtr<IVynSwitcherTransitionMixParameters> m_params;
    // Created with this model as its parent, so there is no delete for it in this class.
    APITransitionMixParametersCallback* m_callback;
};

class SidebarModelDipTransition : public QObject {
    Q_OBJECT
public:
    SidebarModelDipTransition(IVynSwitcher* switcher, IVynSwitcherTransitionDipParameters* params, QObject* parent);

    // Null when the block's input mask could not be read; callers must test it.
    InputSourceModel* sourceModel() const { return m_sources; }

signals:
    void rateChanged(int frames);
    // The index is a row of the source list and not an input id, so it has meaning only together
    // with the latest dipInputListChanged.
    void dipInputChanged(int index);
    void dipInputListChanged(QStringList inputs);

public slots:
    void flush();
    void userChangedRate(int frames);
    // Takes a row of the source list and has no effect when that list is absent.
    void userChangedDipInput(int index);

private:
    COMPtr<IVynSwitcherTransitionDipParameters> m_params;
    APITransitionDipParametersCallback* m_callback;
    InputSourceModel* m_sources = nullptr;
};

// Extends the dip pattern with the wipe's shape settings. Its source list supplies the border's
// fill input.
class SidebarModelWipeTransition : public QObject {
    Q_OBJECT
public:
    SidebarModelWipeTransition(IVynSwitcher* switcher, IVynSwitcherTransitionWipeParameters* params, QObject* parent);

    // Null under the same condition as the dip's list, while the remaining wipe settings still
    // work.
    InputSourceModel* borderSourceModel() const { return m_sources; }

signals:
    void rateChanged(int frames);
    void patternChanged(VynSwitcherPatternStyle pattern);
    void borderSizeChanged(double size);
    void borderSourceChanged(int index);
    void borderSourcesChanged(QStringList inputs);
    void symmetryChanged(double symmetry);
    void softnessChanged(double soft);
    // Carries both axes together, and userChangedOffset() likewise expects both, so a view that
    // edits one axis must pass the other one unchanged.
    void offsetChanged(double hOffset, double vOffset);
    void reverseChanged(bool reverse);
    void flipFlopChanged(bool flipflop);

public slots:
    void flush();
    void userChangedRate(int frames);
    void userChangedPattern(VynSwitcherPatternStyle pattern);
    void userChangedBorderSize(double size);
    void userChangedBorderSource(int index);
    void userChangedSymmetry(double symmetry);
    void userChangedSoftness(double soft);
    void userChangedOffset(double hOffset, double vOffset);
    void userChangedReverse(bool reverse);
    void userChangedFlipFlop(bool flipflop);

private:
    COMPtr<IVynSwitcherTransitionWipeParameters> m_params;
    APITransitionWipeParametersCallback* m_callback;
    InputSourceModel* m_sources = nullptr;
};

// Differs from dip and wipe in its source, which is one of four fixed codes. Indices 0 to 3 are
// translated through kStingerSources in both directions.
class SidebarModelStingerTransition : public QObject {
    Q_OBJECT
public:
    // The four stinger sources by list index (media players 1 to 4).
    static const VynSwitcherStingerTransitionSource kStingerSources[4];

    SidebarModelStingerTransition(IVynSwitcher* switcher, IVynSwitcherTransitionStingerParameters* params,
                                  QObject* parent);

    // Set for the whole life of the model, even when sourceListWired() is false and the list's
    // changes are not forwarded.
    InputSourceModel* sourceModel() const { return m_sources; }
    // Whether the source list reaches the palette (four media-player fills or fewer).
    bool sourceListWired() const { return m_sourceListWired; }

signals:
    // Emitted only with 0 to 3; a source code outside the table produces no signal.
    void sourceChanged(int index);
    // Stays silent when the list held more than four fills at construction, so a view should
    // consult sourceListWired() before waiting for names.
    void sourcesChanged(QStringList sources);
    void premultipliedEnabledChanged(bool on);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);
    void prerollChanged(int frames);
    void durationChanged(int frames);
    void triggerPointChanged(int frames);
    void mixRateChanged(int frames);

public slots:
    void flush();
    void userChangedSource(int index);
    void userChangedPremultiplied(bool on);
    void userChangedClip(double clip);
    void userChangedGain(double gain);
    void userChangedInverse(bool inverse);
    void userChangedPreroll(int frames);
    void userChangedDuration(int frames);
    void userChangedTriggerPoint(int frames);
    void userChangedMixRate(int frames);

protected slots:
    // Receives the callback's code and turns it into the index for sourceChanged.
    void onSourceChanged(VynSwitcherStingerTransitionSource source);

private:
    COMPtr<IVynSwitcherTransitionStingerParameters> m_params;
    APITransitionStingerParametersCallback* m_callback;
    InputSourceModel* m_sources;
    bool m_sourceListWired = false;
};

// Has two source lists, fill and cut, and two rates behind a single rate signal and slot. The
// current style decides which rate is meant, so the palette needs no knowledge of the distinction.
class SidebarModelDVETransition : public QObject {
    Q_OBJECT
public:
    SidebarModelDVETransition(IVynSwitcher* switcher, IVynSwitcherTransitionDVEParameters* params, QObject* parent);

    // 0 without an interface or when the query fails.
    unsigned getNumSupportedStyles() const;
    // Copies up to count codes; false without an interface or when the query fails.
    bool getSupportedStyles(unsigned* styles, unsigned count) const;

    InputSourceModel* fillSourceModel() const { return m_fill; }
    InputSourceModel* cutSourceModel() const { return m_cut; }

signals:
    // The rate that belongs to the current style. It is also sent after a style change, even if no
    // rate was edited.
    void rateChanged(int frames);
    void reverseChanged(bool on);
    void flipFlopChanged(bool on);
    void styleChanged(VynSwitcherDVETransitionStyle style);
    void fillSourceChanged(int index);
    void fillSourcesChanged(QStringList inputs);
    void cutSourceChanged(int index);
    void cutSourcesChanged(QStringList inputs);
    void keyEnabledChanged(bool on);
    void premultipliedEnabledChanged(bool on);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

public slots:
    void flush();
    // Writes the logo rate or the ordinary rate according to the style the switcher reports at
    // that moment.
    void userChangedRate(int frames);
    void userChangedReverse(bool on);
    void userChangedFlipFlop(bool on);
    void userChangedStyle(VynSwitcherDVETransitionStyle style);
    void userChangedFillSource(int index);
    void userChangedCutSource(int index);
    void userChangedKeyEnabled(bool on);
    void userChangedPremultiplied(bool on);
    void userChangedClip(double clip);
    void userChangedGain(double gain);
    void userChangedInverse(bool inverse);

protected slots:
    // Has no parameters so that signals with different arguments can all be connected to it.
    void flushRate();

private:
    COMPtr<IVynSwitcherTransitionDVEParameters> m_params;
    APITransitionDVEParametersCallback* m_callback;
    // Has no initialiser, unlike the dip and wipe lists, because the constructor assigns both
    // pointers on every path.
    InputSourceModel* m_fill;
    InputSourceModel* m_cut;
};

// The five style models of one block; a style the block lacks has a null model.
class SidebarModelTransitions : public QObject {
    Q_OBJECT
public:
    // A null block is accepted and leaves all five models null; the object then still relays its
    // block's active style.
    SidebarModelTransitions(int meBlock, IVynSwitcher* switcher, IVynSwitcherMixEffectBlock* block,
                            QObject* parent = nullptr);

    int meBlock() const { return m_meBlock; }
    // Test this and the four getters below for null before connecting to the result.
    SidebarModelMixTransition* getMixTransitionModel() const { return m_mix; }
    SidebarModelDipTransition* getDipTransitionModel() const { return m_dip; }
    SidebarModelWipeTransition* getWipeTransitionModel() const { return m_wipe; }
    SidebarModelStingerTransition* getStingerTransitionModel() const { return m_stinger; }
    SidebarModelDVETransition* getDVETransitionModel() const { return m_dve; }

signals:
    // Relays the active style for this block only. It can also fire in answer to flush(), so it
    // does not prove that the user has just changed something.
    void userChangedStyle(VynSwitcherTransitionStyle style);

public slots:
    // Call it after the view has connected its slots: the signals are not repeated for receivers
    // that connect later.
    void flush();

protected slots:
    void onUserChangedActiveStyle(int meBlock, VynSwitcherTransitionStyle style);

private:
    // Fixed at construction and compared with the number in each style announcement, so it must
    // use the same numbering as the UserModel.
    int m_meBlock;
    SidebarModelMixTransition* m_mix = nullptr;
    SidebarModelDipTransition* m_dip = nullptr;
    SidebarModelWipeTransition* m_wipe = nullptr;
    SidebarModelStingerTransition* m_stinger = nullptr;
    SidebarModelDVETransition* m_dve = nullptr;
};
