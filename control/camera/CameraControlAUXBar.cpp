/*
 * Rebuilds its buttons whenever a camera list is set, then places every bank over the same strip
 * and hides all but one. Layout and visibility are separate steps: doLayout computes positions,
 * showRange picks what is visible and records that range, and paint draws separators from the
 * record. The Shift handlers change just the visibility, so switching banks moves nothing.
 */
#include "CameraControlAUXBar.h"

#include "CameraControlVynModel.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QGraphicsSceneResizeEvent>

#include <algorithm>

CameraControlAUXBar::CameraControlAUXBar(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPreferredHeight(34);
    connect(Keyboard::instance(), &Keyboard::globalKeyPressed, this, &CameraControlAUXBar::onGlobalKeyPressed);
    connect(Keyboard::instance(), &Keyboard::globalKeyReleased, this, &CameraControlAUXBar::onGlobalKeyReleased);
}

CameraControlAUXBar::~CameraControlAUXBar() { setCameras({}); }

void CameraControlAUXBar::setCameras(QList<QSharedPointer<CameraControlCameraModel>> cameraList)
{
    // Deleting a button also ends its connections, so a model from the previous list can no longer
    // reach it.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const QSizeF buttonSize(65, preferredHeight() - 14);
    for (const QSharedPointer<CameraControlCameraModel>& camera : cameraList) {
        auto* button = new SwitcherGraphicsButton(this);
        button->setMinimumSize(buttonSize);
        button->setPreferredSize(buttonSize);
        button->resize(buttonSize);
        button->setFont(SwitcherFont(9, 1, false));
        // (normal, checked, disabled, pressed)
        button->setTextColour(ColourPalette::kRaincloudGrey, ColourPalette::kMistGrey, ColourPalette::kSmokeGrey,
                              ColourPalette::kDawnOrange);
        button->setCheckable(true);
        button->setIsPartOfButtonGroup(true);
        // A null entry still gets a button, which keeps the later cameras at their places in the
        // banks.
        if (camera) {
            CameraControlCameraModel* model = camera.data();
            // The model is the connection's context object, so the raw pointer in the lambda is
            // not used after the model is gone. The button does not keep the camera alive.
            connect(button, &SwitcherGraphicsButton::clicked, model, [model](bool) { model->setSelected(); });
            connect(model, &CameraControlCameraModel::selectedChanged, button, &SwitcherGraphicsButton::setChecked);
            connect(model, &CameraControlCameraModel::nameChanged, button, &SwitcherGraphicsButton::setText);
        }
        m_buttons.append(button);
    }
    m_firstVisible = 0;
    m_lastVisible = int(m_buttons.size()) - 1;
    doLayout(size());
}

void CameraControlAUXBar::doLayout(QSizeF size)
{
    const int n = int(m_buttons.size());
    for (int bank = 0; bank * kBankSize < n; ++bank) {
        const int first = bank * kBankSize;
        const int m = std::min(kBankSize, n - first);
        double total = 0;
        for (int i = first; i < first + m; ++i)
            total += m_buttons[i]->size().width();
        // Buttons sit 1 pixel apart. A full bank of 65-pixel buttons takes 20 * 65 + 19 = 1319, so
        // in a bar 1400 wide x starts at 40.5 and the first two buttons land at 40 and 106.
        double x = (size.width() - (total + m - 1)) / 2;
        for (int i = first; i < first + m; ++i) {
            m_buttons[i]->setPos(int(x), 7);
            x += m_buttons[i]->size().width() + 1;
        }
    }
    if (n > kBankSize)
        showButtons();
    else
        showRange(0, n - 1);
}

void CameraControlAUXBar::showButtons()
{
    const int n = int(m_buttons.size());
    if (n <= kBankSize)
        return;
    const int first = m_secondBank ? kBankSize : 0;
    // With 25 cameras the second bank runs from 20 to 20 - 1 + 5 = 24; with 45 it stops at 39.
    showRange(first, first - 1 + std::min(n - first, kBankSize));
}

void CameraControlAUXBar::showRange(int first, int last)
{
    m_firstVisible = first;
    m_lastVisible = last;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(i >= first && i <= last);
    update();
}

void CameraControlAUXBar::onGlobalKeyPressed(VynKey key)
{
    if (key != VynKeyShift)
        return;
    // Kept even when there is one bank, so a longer list set while Shift is held opens on its
    // second bank.
    m_secondBank = true;
    showButtons();
}

void CameraControlAUXBar::onGlobalKeyReleased(VynKey key)
{
    if (key != VynKeyShift)
        return;
    m_secondBank = false;
    showButtons();
}

void CameraControlAUXBar::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    doLayout(event->newSize());
}

void CameraControlAUXBar::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout(size());
}

void CameraControlAUXBar::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    SwitcherPainter p(painter);
    const int w = int(size().width());
    const int h = int(size().height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(ColourPalette::kWhaleGrey);
    // A QRect made from two points includes both, so the fill ends at row h - 2 and leaves the
    // last row to the black line.
    painter->drawRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 2)));
    p.setPen(ColourPalette::kBlack);
    p.drawLines({QLine(0, h - 1, w - 1, h - 1)});
    p.setPen(ColourPalette::kOwlGrey);
    QVector<QLine> separators;
    // Starts one past the first visible button, because each line goes in the gap to the left of
    // its button. An empty range (0 to -1) draws none.
    for (int i = m_firstVisible + 1; i <= m_lastVisible && i < m_buttons.size(); ++i) {
        const QRectF g = m_buttons[i]->geometry();
        separators.append(QLine(int(g.x()) - 1, int(g.top()), int(g.x()) - 1, int(g.bottom())));
    }
    p.drawLines(separators);
}
