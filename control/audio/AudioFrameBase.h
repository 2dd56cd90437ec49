// The frame both audio pages share: a horizontally scrolling row of input strips, a fixed master
// column to its right, edge shadows over the row that show how far it can still scroll, and the
// width the row needs (the pages cap the scroll area at it, so it never grows past its strips).
// Main thread only.
#pragma once

#include "ScrollContainers.h"

#include <QHBoxLayout>
#include <QWidget>

class IVynSwitcher;
class ShadowOverlay;
class CustomScrollBar;

// Reports every move and resize.
class MixerScrollArea : public CustomScrollArea {
    Q_OBJECT
public:
    explicit MixerScrollArea(QWidget* parent = nullptr);

signals:
    void geometryChanged();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class AudioFrameBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowWidth = 45;
    static constexpr int kShadowReach = 90; // scrolled pixels until a shadow is at full depth

    explicit AudioFrameBase(QWidget* parent = nullptr);

    virtual void setSwitcher(IVynSwitcher* switcher) = 0;

    // Margins, the minimum widths of the row's widgets and the spacing between them.
    int getInputMixerLayoutWidth() const;

    MixerScrollArea* scrollArea() const { return m_scrollArea; }
    QWidget* rowWidget() const { return m_row; }
    QHBoxLayout* stripRow() const { return m_rowLayout; }
    QWidget* masterColumn() const { return m_master; }
    QHBoxLayout* masterLayout() const { return m_masterLayout; }
    ShadowOverlay* leftShadow() const { return m_leftShadow; }
    ShadowOverlay* rightShadow() const { return m_rightShadow; }
    CustomScrollBar* scrollBar() const { return m_scrollBar; }

public slots:
    void scrollAreaResized();
    void updateScrollAreaShadowDepth();

protected:
    MixerScrollArea* m_scrollArea;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QWidget* m_master;
    QHBoxLayout* m_masterLayout;
    ShadowOverlay* m_leftShadow;
    ShadowOverlay* m_rightShadow;
    CustomScrollBar* m_scrollBar;
};
