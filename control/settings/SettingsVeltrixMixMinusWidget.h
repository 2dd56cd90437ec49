// The Mix Minus tab of the Veltrix Audio page: a box per mix-minus output, 36 to a page, with a
// master box. When the first auxiliary output carries a mix-minus output the boxes are the
// auxiliary outputs that carry one, "<output name>: <source name>", kept current; otherwise the
// switcher's mix-minus outputs, "SDI output <n>" by the SDI input whose audio they leave out.
// A click sets the output's audio mode at once; the boxes follow the reports.
#pragma once

#include "APIAudioMixMinusTalkback.h"
#include "COMPtr.h"
#include "VynSwitcherAPI.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

class APIInputAuxCallback;
class APIInputCallback;
class QButtonGroup;
class QGridLayout;
class QStackedWidget;
class StyledCheckBox;
class SwitcherMasterCheckbox;
class SwitcherPager;

class SettingsVeltrixMixMinusWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsVeltrixMixMinusWidget(QWidget* parent);
    ~SettingsVeltrixMixMinusWidget() override;

    // Rebuilds the widget for a switcher; null leaves it empty.
    void setInterface(IVynSwitcher* switcher);

    // For the program's tests.
    bool auxiliaryMode() const { return m_auxMode; }
    QButtonGroup* group() const { return m_group; }
    SwitcherMasterCheckbox* master() const { return m_master; }
    SwitcherPager* pager() const { return m_pager; }
    QStackedWidget* pages() const { return m_pages; }
    const QVector<StyledCheckBox*>& boxes() const { return m_boxes; }

private slots:
    void onMixMinusCheckboxToggled(int position, bool checked);

private:
    void onAuxInputSourceChanged(int position, long long source);
    void onMixMinusOutputAvailableModesChanged(int position, unsigned int modes);
    void onMixMinusOutputAudioModeChanged(int position, unsigned int mode);
    void freeResources();
    bool mixMinusOnAux();
    void enumerateMixMinusInputsOnAux();
    void enumerateMixMinusInputs();
    void createMixMinusLayout();
    static QString getInputName(COMPtr<IVynSwitcherInput> input);
    QString constructLabelText(COMPtr<IVynSwitcherInputAux> aux, int number);
    void populateMixMinusLayout(QGridLayout* grid, int page);
    void addMixMinusCheckbox(int position, QWidget* parent, QGridLayout* grid, int row, int column);
    void updateCheckboxLabel(int position);

    bool m_auxMode = false;
    COMPtr<IVynSwitcher> m_switcher;
    SwitcherPager* m_pager;
    QStackedWidget* m_pages;
    QButtonGroup* m_group;
    QVector<QString> m_labels;
    QVector<StyledCheckBox*> m_boxes;
    SwitcherMasterCheckbox* m_master;
    QVector<APIInputAuxCallback*> m_auxWrappers;
    QVector<APIInputCallback*> m_outputNames;
    QVector<APIInputCallback*> m_sourceNames;
    QVector<APIMixMinusOutputCallback*> m_mixMinusWrappers;
    // Parent and receiver of one build's wrappers: deleted with the build, so no queued report of
    // an earlier build arrives.
    QPointer<QObject> m_scope;
};
