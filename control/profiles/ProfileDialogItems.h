// The item-selection dialog between reading a profile and restoring or writing it: one check box
// per item in titled group boxes, the four M/E blocks as tabs with a tri-state master each. Each
// check box is linked to the nodes whose group and item names match it, enabled only for what the
// profile holds (for a save, what writing puts into the file; for a restore, what the switcher
// also supports); confirming switches off the nodes of every unchosen item. Before a restore that
// changes the video mode it warns about a restart and about a recording or stream; declining
// keeps the dialog open. Built once, shown modally for every operation.
#pragma once

#include "StyledWidgets.h"
#include "SwitcherDialog.h"

#include <QLine>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class ProfileGroupBoxController;
class ProfileNode;
class ProfileTree;
class QMainWindow;
class ResizableStackedWidget;
class SidebarWidgetTabButtons;

class ProfileCheckBox : public StyledCheckBox {
    Q_OBJECT
public:
    explicit ProfileCheckBox(QWidget* parent);

    void linkNode(ProfileNode* node) { m_linkedNodes.append(node); }
    void unlinkNodes() { m_linkedNodes.clear(); }
    const QList<ProfileNode*>& linkedNodes() const { return m_linkedNodes; }
    void appendSlave(StyledCheckBox* slave);
    const QList<StyledCheckBox*>& slaves() const { return m_slaves; }
    bool isMaster() const { return !m_slaves.isEmpty(); }
    void setUntranslatedText(const QString& text) { m_untranslatedText = text; }
    const QString& untranslatedText() const { return m_untranslatedText; }
    void setMasterState();
    void setRestoreByDefault(bool on) { m_restoreByDefault = on; }
    bool restoreByDefault() const { return m_restoreByDefault; }

public slots:
    void onSlaveClicked(bool checked);

protected:
    void nextCheckState() override;

private:
    QList<ProfileNode*> m_linkedNodes;
    QList<StyledCheckBox*> m_slaves;
    QString m_untranslatedText;
    bool m_restoreByDefault = true;
};

class ProfileGroupBox : public QWidget {
    Q_OBJECT
public:
    ProfileGroupBox(const QString& title, const QString& key, bool showTitle, bool tabbed, QWidget* parent);

    const QString& key() const { return m_key; }
    const QString& getTitle() const { return m_title; }
    bool isTabbed() const { return m_tabbed; }
    void setMaster(ProfileGroupBoxController* master) { m_master = master; }
    ProfileGroupBoxController* getMaster() const { return m_master; }
    QList<ProfileCheckBox*> checkBoxes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_key;
    bool m_tabbed;
    bool m_showTitle;
    ProfileGroupBoxController* m_master = nullptr;
};

class ProfileGroupBoxController : public QWidget {
    Q_OBJECT
public:
    ProfileGroupBoxController(QWidget* parent, const QRect& row);

    void addTab(ProfileGroupBox* box);
    void setEnabled(bool flag, ProfileGroupBox* box);
    void setState(ProfileGroupBox* box);
    void setCurrent(int index);
    ProfileCheckBox* masterOf(ProfileGroupBox* box) const;
    const QVector<ProfileCheckBox*>& masters() const { return m_masters; }
    SidebarWidgetTabButtons* tabBar() const { return m_tabBar; }
    ResizableStackedWidget* pages() const { return m_pages; }

public slots:
    void onCurrentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<ProfileCheckBox*> m_masters;
    SidebarWidgetTabButtons* m_tabBar;
    ResizableStackedWidget* m_pages;
    QRect m_row;
};

class ProfileDialogItems : public SwitcherDialog {
    Q_OBJECT
public:
    struct GroupBoxDesc {
        const char* title;
        int count;
        QRect rect;
        const char* const* items;
        int itemCount;
        int columns;
    };
    static const GroupBoxDesc kGroupBoxDescs[10];

    explicit ProfileDialogItems(QMainWindow* parent);

    // Prepares the boxes for the tree and runs the dialog modally.
    void show(QSharedPointer<ProfileTree> tree, bool saveMode);
    using QWidget::show;
    // Prepares the boxes without running the dialog (the program's checks open it themselves).
    void prepare(QSharedPointer<ProfileTree> tree, bool saveMode);

    bool canRebootRestoringVideoMode = false;
    bool switcherRecording = false;
    bool switcherStreaming = false;

    const QVector<ProfileGroupBox*>& groupBoxes() const { return m_groupBoxes; }
    const QVector<ProfileCheckBox*>& checkBoxes() const { return m_checkBoxes; }
    ProfileCheckBox* checkBox(const QString& group, const QString& item) const;
    bool isSaveMode() const { return m_saveMode; }

    // Lets go of the tree however the dialog ends, so a cancelled one frees it.
    void done(int result) override;

public slots:
    void onButtonClicked(int id);
    void selectAll();
    void selectNone();

private slots:
    void onCheckboxStateChange(int state);

protected:
    void paintFace(QPainter& painter) override;

private:
    void reformatVideoModeInTree(const QList<ProfileNode*>& nodes);
    void updateConfirmButton();
    ProfileCheckBox* addCheckBox(ProfileGroupBox* box, const QString& item, const char* translatable, int index,
                                 int columns, int top);
    void offerCounters(const QList<ProfileNode*>& nodes);

    QVector<ProfileGroupBox*> m_groupBoxes;
    QVector<ProfileCheckBox*> m_checkBoxes;
    QVector<QLine> m_lines;
    QSharedPointer<ProfileTree> m_tree;
    bool m_saveMode = false;
    ProfileGroupBoxController* m_controller = nullptr;
    ProfileGroupBox* m_outputBox = nullptr;
    QList<ProfileCheckBox*> m_extraCounters;
};
