// The palette column scene: headers and bodies stacked without gaps, bodies fading in and out,
// the proxy that keeps contents sharp on double-density screens, and the palette rate entry.
#pragma once

#include "ScrollContainers.h"
#include "StyledWidgets.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class CustomScrollBar;
class QGraphicsLinearLayout;
class QPropertyAnimation;
class SwitcherFrameRate;
class SwitcherGraphicsButton;

class SidebarItem : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit SidebarItem(QGraphicsItem* parent = nullptr);
};

class SidebarHeader : public SidebarItem {
    Q_OBJECT
public:
    SidebarHeader(const QString& text, QGraphicsItem* parent = nullptr);

    // True while collapsed (42 high, with the groove); false expanded (38 high).
    void setBottomBorder(bool collapsed);
    bool bottomBorder() const { return m_collapsed; }
    int meBlockCount() const { return m_buttons.size(); }
    QString text() const { return m_text; }
    SwitcherGraphicsButton* meButton(int index) const { return m_buttons.value(index); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

signals:
    void pressed();
    void meBlockPressed(int index);

public slots:
    void setMeBlockCount(int count);
    // One button per listed block, titled with its number ("M/E 1" for block 0); fewer than two
    // give none. Buttons are addressed by their position in the list.
    void setMeBlockNumbers(const QList<int>& blocks);
    void setMeBlockVisible(QList<int> visibleMEIndices);
    void setMeBlockLit(int block);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private slots:
    void onButtonClicked();

private:
    void layoutButtons();
    void setEnds(SwitcherGraphicsButton* button, bool left);

    QString m_text;
    bool m_collapsed = false;
    QList<SwitcherGraphicsButton*> m_buttons;
    QList<int> m_buttonBlocks; // the block each button stands for
};

class CustomGraphicsProxyWidget : public QGraphicsProxyWidget {
    Q_OBJECT
public:
    explicit CustomGraphicsProxyWidget(QGraphicsItem* parent = nullptr);

    // Set at construction: the application's device pixel ratio is not 1.
    bool rendersDirectly() const { return m_highDensity; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    bool m_highDensity;
};

class SidebarPalette : public SidebarItem {
    Q_OBJECT
public:
    explicit SidebarPalette(QGraphicsItem* parent = nullptr);

    QWidget* widget() const;
    // Shows w (deleting the previous contents); a SidebarWidgetBase learns its palette.
    void setWidget(QWidget* w);
    CustomGraphicsProxyWidget* proxy() const { return m_proxy; }

public slots:
    void update();

private:
    CustomGraphicsProxyWidget* m_proxy;
    QGraphicsLinearLayout* m_layout;
};

class SidebarView : public CustomGraphicsView {
    Q_OBJECT
public:
    explicit SidebarView(QWidget* parent = nullptr);
    // Items still in the scene go with it; they stop reporting to the view first.
    ~SidebarView() override;

    QGraphicsScene* sidebarScene() const { return m_scene; }
    bool isInVisibleSet(SidebarItem* item) const { return m_visible.contains(item); }
    bool isFading(SidebarItem* item) const { return m_fading.contains(item); }
    int itemCount() const;
    CustomScrollBar* scrollBar() const { return m_scrollBar; }

public slots:
    void addItem(SidebarItem* item);
    void removeItem(SidebarItem* item);
    void removeAllItems();
    void toggleVisibility(SidebarItem* item);

private slots:
    void onItemHeightChanged();
    void onFadeOutFinished();
    void onFadeInFinished();

private:
    void layoutItems();
    void forget(SidebarItem* item);

    QGraphicsScene* m_scene;
    CustomScrollBar* m_scrollBar;
    QList<QPointer<SidebarItem>> m_order;
    QSet<SidebarItem*> m_visible;
    QSet<SidebarItem*> m_fading;
    QHash<QPropertyAnimation*, QPointer<SidebarItem>> m_animations;
};

// The seconds:frames rate entry of the palettes (54 x 25). The operator's entry is reported with
// framesChanged, once, when Return, Enter or the loss of focus commits it; the field shows a value
// only when the owner sets it, and one set while typed text waits for its commit shows after it.
class SidebarRateEdit : public StyledLineEdit {
    Q_OBJECT
public:
    explicit SidebarRateEdit(QWidget* parent = nullptr);

    // The process-wide frame rate every rate edit shows durations in (set by the main window
    // before palettes are built). Edits made without one count at an unknown rate (-1).
    static void setFrameRateSource(SwitcherFrameRate* rate);

    int frames() const { return m_frames; }

signals:
    void framesChanged(int frames);

public slots:
    void setFrames(int frames);
    void userSetFrames(int frames);

protected slots:
    virtual void onTextChanged();
    void onFrameRateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_frames = 1;
};
