// The camera selection bar across the top of the camera page: one checkable button per camera of
// the camera-control model's list, in banks of 20 laid out centred in the same place. Holding
// Shift (from the keyboard tracker) shows the second bank; buttons past the 40th are never shown.
// Names and the checked button follow the camera models; a click selects the camera. Owns its
// buttons. Main thread only.
#pragma once

#include "Keyboard.h"

#include <QGraphicsWidget>
#include <QList>
#include <QSharedPointer>
#include <QVector>

class CameraControlCameraModel;
class SwitcherGraphicsButton;

class CameraControlAUXBar : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr int kBankSize = 20;

    explicit CameraControlAUXBar(QGraphicsItem* parent = nullptr);
    ~CameraControlAUXBar() override;

    void doLayout(QSizeF size);
    void showButtons();
    const QVector<SwitcherGraphicsButton*>& buttons() const { return m_buttons; }
    bool isSecondBank() const { return m_secondBank; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setCameras(QList<QSharedPointer<CameraControlCameraModel>> cameraList);
    void onGlobalKeyPressed(VynKey key);
    void onGlobalKeyReleased(VynKey key);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showRange(int first, int last);

    QVector<SwitcherGraphicsButton*> m_buttons;
    bool m_secondBank = false;
    int m_firstVisible = 0;
    int m_lastVisible = 0;
};
