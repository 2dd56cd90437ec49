// The fly key controls: position, size and rotation; key frames A and B with the rate, the runs
// to A, B or full and the ten run-to-infinity buttons; and the "Flying Key" section that closes
// the luma, chroma and pattern pages.
#pragma once

#include "SidebarButtons.h"
#include "SidebarFragments.h"
#include "VynSwitcherTypes.h"

#include <QAbstractButton>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

// Pointers are all this header needs of these types, so naming them is enough; a source file that
// calls into one must include its header.
class SidebarModelUpstreamKey;
class SidebarModelUpstreamFlyKey;
class SidebarRateEdit;
class SidebarWidgetPropertyCheckBox;
class StyledPushButton;

// Handles collected while a widget binds to a model. Breaking by handle cuts exactly those
// connections and leaves the ones a widget made for itself in place.
typedef QList<QMetaObject::Connection> SidebarConnections;
// Breaks every connection of the list and empties it.
void SidebarDisconnectAll(SidebarConnections& connections);

// Connects a check box's click to a request, putting the box back as it was: it shows the new
// state only when the switcher reports it.
template <class Receiver, class Slot>
QMetaObject::Connection SidebarConnectRequest(QAbstractButton* button, Receiver* receiver, Slot slot)
{
    // The receiver is also the context object, so the connection ends when either the button or
    // the receiver is destroyed, and the captured pointers are not used after that.
    return QObject::connect(button, &QAbstractButton::clicked, receiver, [button, receiver, slot](bool on) {
        if (button->isCheckable()) {
            // A click on an unchecked box arrives with on = true: the box goes back to false, then
            // the receiver is asked for true. The restore comes before the request, because a
            // receiver that reported the new state at once would otherwise have it overwritten.
            // Blocking keeps toggled() quiet during the restore.
            const bool blocked = button->blockSignals(true);
            button->setChecked(!on);
            button->blockSignals(blocked);
        }
        (receiver->*slot)(on);
    });
}

class SidebarWidgetUpstreamFlyKeyTransform : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamFlyKeyTransform(QWidget* parent = nullptr);

    void connectToModel(SidebarModelUpstreamKey* model);
    void disconnectFromModel(SidebarModelUpstreamKey* model);

    SidebarFragmentLabelXYSpinBox* position() const { return m_position; }
    SidebarFragmentLabelXYSpinBox* size() const { return m_size; }
    SidebarFragmentRotation* rotation() const { return m_rotation; }

signals:
    // In: the model's size link. Out: the operator toggled it.
    void sizeLinkChanged(bool linked);
    void userSizeLinkChanged(bool linked);

private:
    SidebarConnections m_connections;
    SidebarFragmentLabelXYSpinBox* m_position;
    SidebarFragmentLabelXYSpinBox* m_size;
    SidebarFragmentRotation* m_rotation;
};

class SidebarWidgetInfiniteButtons : public SidebarWidgetButtonGrid {
    Q_OBJECT
public:
    // One button of the grid: the key frame value it stands for, its image, and the cell it
    // occupies, which may be several columns wide.
    struct Info {
        uint32_t keyFrame; // VynSwitcherFlyKeyFrame
        const char* image;
        int row;
        int column;
        int columnSpan;
    };
    static const Info kInfButtonInfo[10];

    explicit SidebarWidgetInfiniteButtons(QWidget* parent = nullptr);

    void connectToModel(SidebarModelUpstreamFlyKey* fly);
    // Takes no model, unlike the other widgets here: the one handle in m_connection identifies
    // what has to be broken.
    void disconnectFromModel();

private slots:
    void onButtonClicked(int index);
    void onIsRunningChanged(bool isRunning, VynSwitcherFlyKeyFrame keyFrame);

private:
    // Turns null by itself if the model is destroyed first, so it has to be tested before use.
    QPointer<SidebarModelUpstreamFlyKey> m_fly;
    QMetaObject::Connection m_connection;
};

class SidebarWidgetUpstreamFlyKeyFrame : public QWidget {
    Q_OBJECT
public:
    // Each of the three values is a single bit (bit 0, bit 11 and bit 12), so no two of them
    // overlap.
    static constexpr uint32_t kKeyFrameFull = 1;
    static constexpr uint32_t kKeyFrameA = 2048;
    static constexpr uint32_t kKeyFrameB = 4096;

    explicit SidebarWidgetUpstreamFlyKeyFrame(QWidget* parent = nullptr);

    void connectToModel(SidebarModelUpstreamKey* model);
    void disconnectFromModel(SidebarModelUpstreamKey* model);

    StyledPushButton* setAButton() const { return m_setA; }
    StyledPushButton* setBButton() const { return m_setB; }
    StyledPushButton* runAButton() const { return m_runA; }
    StyledPushButton* runBButton() const { return m_runB; }
    StyledPushButton* runFullButton() const { return m_runFull; }
    SidebarRateEdit* rateEdit() const { return m_rate; }
    SidebarWidgetInfiniteButtons* infiniteButtons() const { return m_infinite; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void setAPressed();
    void setBPressed();
    void runToAPressed();
    void runToBPressed();
    void runToFullPressed();
    void onIsKeyFrameStoredChanged(VynSwitcherFlyKeyFrame keyFrame, bool stored);
    // Carries the key frame along with the flag, so one slot can serve the A, B and full buttons.
    void onIsRunningChanged(bool isRunning, VynSwitcherFlyKeyFrame keyFrame);

private:
    SidebarConnections m_connections;
    QPointer<SidebarModelUpstreamFlyKey> m_fly;
    StyledPushButton* m_setA;
    StyledPushButton* m_setB;
    StyledPushButton* m_runA;
    StyledPushButton* m_runB;
    StyledPushButton* m_runFull;
    SidebarRateEdit* m_rate;
    SidebarWidgetInfiniteButtons* m_infinite;
};

class SidebarWidgetUpstreamFlyKey : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetUpstreamFlyKey(QWidget* parent = nullptr);

    // The luma and pattern pages call this before their own null check, so model may be null here.
    void connectToModel(SidebarModelUpstreamKey* model);
    // May receive null too: the container passes on the result of a cast that can fail.
    void disconnectFromModel(SidebarModelUpstreamKey* model);

    SidebarWidgetPropertyCheckBox* flyingKey() const { return m_flyingKey; }
    SidebarWidgetUpstreamFlyKeyTransform* transform() const { return m_transform; }
    SidebarWidgetUpstreamFlyKeyFrame* keyFrames() const { return m_keyFrames; }

signals:
    // The pages connect the model's signal straight to this one, and userSizeLinkChanged straight
    // to the model's slot, so this widget acts as a relay for the size link in both directions.
    void sizeLinkChanged(bool linked);
    void userSizeLinkChanged(bool linked);

private slots:
    void onFlyOrCanFlyChanged(bool fly, bool canFly);

private:
    SidebarConnections m_connections;
    SidebarWidgetPropertyCheckBox* m_flyingKey;
    SidebarWidgetUpstreamFlyKeyTransform* m_transform;
    SidebarWidgetUpstreamFlyKeyFrame* m_keyFrames;
};
