// The paged clip list of a disk recorder: a ten-row list of clip numbers, names and lengths, and
// a pager with arrows and page dots when there is more than one page.
#pragma once

#include "SidebarModelQuadrel.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

class SidebarCarouselPageIndicator;
class SidebarWidgetPixmapButton;

// Pairs the clip list with a page number and a page size. Finding a clip takes two lookups:
// getPageForClip() gives the page to switch to and getIndexForClip() gives the index to select.
class ClipListModel : public QAbstractListModel {
    Q_OBJECT
public:
    ClipListModel(int itemsPerPage, QObject* parent = nullptr);

    int getPageCount() const;
    int getCurrentPage() const { return m_currentPage; }
    int getItemsPerPage() const { return m_itemsPerPage; }
    void setCurrentPage(int page);
    int getPageForClip(VynSwitcherQuadrelClipId clipId) const;
    QModelIndex getIndexForClip(VynSwitcherQuadrelClipId clipId) const;
    // Static, so it must work from the index alone, without access to m_clips or m_currentPage.
    static VynSwitcherQuadrelClipId getClipForIndex(const QModelIndex& index);
    // Returns a reference to the model's own list, which follows later changes; copy it to keep a
    // snapshot.
    const QList<SidebarModelQuadrel::ClipInfo>& clips() const { return m_clips; }

    // "%L1 - %2" with the clip number counted from 1 and the name without its extension.
    static QString displayName(const SidebarModelQuadrel::ClipInfo& info);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    // Takes the same argument as SidebarModelQuadrel::clipListChanged(), so the two can be
    // connected directly; updateClip() matches clipInfoChanged() in the same way.
    void setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList);
    void updateClip(const SidebarModelQuadrel::ClipInfo& info);

private:
    // Being const, it can only return a page number; storing the result in m_currentPage is left
    // to the caller.
    int clampedPage(int page) const;

    QList<SidebarModelQuadrel::ClipInfo> m_clips;
    int m_currentPage = 0;
    // Has no default here, so the constructor has to set it.
    int m_itemsPerPage;
};

class ClipListView : public QListView {
    Q_OBJECT
public:
    explicit ClipListView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Carries a model index rather than a clip id; ClipListModel::getClipForIndex() does the
    // translation.
    void itemSelectionChanged(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class ClipListViewDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit ClipListViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The name and duration texts a row shows.
    static void rowTexts(const QModelIndex& index, QString& name, QString& duration);
};

// Joins the model, its view and the pager. The selection is kept as a clip id rather than a row,
// since an id still names the same clip when another page is shown.
class SidebarClipListWidget : public QWidget {
    Q_OBJECT
public:
    explicit SidebarClipListWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    ClipListModel* model() const { return m_model; }
    ClipListView* view() const { return m_view; }
    QWidget* pager() const { return m_pager; }
    SidebarCarouselPageIndicator* indicator() const { return m_indicator; }
    SidebarWidgetPixmapButton* leftButton() const { return m_left; }
    SidebarWidgetPixmapButton* rightButton() const { return m_right; }
    VynSwitcherQuadrelClipId selectedClip() const { return m_selected; }

signals:
    // Carries the id type that SidebarModelQuadrel::setCurrentClip() takes, so a selection can
    // drive the recorder model without conversion.
    void clipSelected(VynSwitcherQuadrelClipId clipId);

public slots:
    void setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList);
    void updateClip(const SidebarModelQuadrel::ClipInfo& info);
    void setSelectedClip(VynSwitcherQuadrelClipId clipId);
    void setListEnabled(bool enabled);

private slots:
    void onClipListItemSelected(const QModelIndex& index);
    void showPreviousPage();
    void showNextPage();
    void onCarouselButtonPressed(int page);
    void updateDisplayedSelection();

private:
    ClipListModel* m_model;
    ClipListView* m_view;
    QWidget* m_pager;
    SidebarWidgetPixmapButton* m_left;
    SidebarCarouselPageIndicator* m_indicator;
    SidebarWidgetPixmapButton* m_right;
    // Starts at -1, the same id a default ClipInfo carries, so it stands for no clip until one is
    // selected.
    VynSwitcherQuadrelClipId m_selected = -1;
};
