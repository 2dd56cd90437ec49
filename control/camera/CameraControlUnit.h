// A camera's column on the camera page. CameraControlUnit: the 48-high header, the camera index,
// the selection highlight and click detection (a left press anywhere in the unit emits clicked;
// the filter never consumes the event). CameraControlUnitVyn: the header over the compact colour
// panel and the exposure panel, sharing the height below the header 45 : 55.
//
// The unit keeps no camera values: its three bind operations wire the widgets to the camera-
// control model, the camera's lens model and its colour model (each first dropping its own
// connections; null only unbinds) and replay the models' values. Locking closes the full colour
// panel (through showColourPanelRequest) and disables both controls. Owned by the camera page's
// pool. Main thread only.
#pragma once

#include <QGraphicsWidget>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>

class CameraControlColourAdjust;
class CameraControlColourModel;
class CameraControlExposureIrisWidget;
class CameraControlHeader;
class CameraControlModel;
class CameraControlVynModel;

class CameraControlUnit : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit CameraControlUnit(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    int cameraIndex() const { return m_cameraIndex; }
    bool isHighlighted() const { return m_highlighted; }
    CameraControlHeader* header() const { return m_header; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    virtual void setIsHighlighted(bool highlighted);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Makes this unit the filter of the object and everything below it (objects, graphics items,
    // proxied widgets); children added later get it as they arrive.
    void installFilterRecursively(QObject* object);

    int m_cameraIndex = -1;
    bool m_highlighted = false;
    CameraControlHeader* m_header;
};

class CameraControlUnitVyn : public CameraControlUnit {
    Q_OBJECT
public:
    explicit CameraControlUnitVyn(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CameraControlUnitVyn() override;

    void connectToCameraModel(CameraControlModel* model);
    void connectToCameraVynModel(QSharedPointer<CameraControlVynModel> model);
    void connectToCameraColourModel(QSharedPointer<CameraControlColourModel> model);

    void setExpandButtonChecked(bool checked);
    CameraControlColourAdjust* compactColourControl() const { return m_colour; }
    CameraControlExposureIrisWidget* exposureIrisWidget() const { return m_exposure; }
    int connectionCount() const { return m_modelConnections.size() + m_vynConnections.size() + m_colourConnections.size(); }

signals:
    void showColourPanelRequest(bool show, CameraControlUnitVyn* unit);
    void copySettings(int index);
    void pasteSettings(int index);
    void pasteSettingsToAll();

public slots:
    void setIsHighlighted(bool highlighted) override;
    void onLockChanged(bool locked);
    void onShowColourPanel(bool show);
    void onCopySettings();
    void onPasteSettings();
    void onPasteSettingsToAll();

private:
    static void dropAll(QList<QMetaObject::Connection>& connections);

    CameraControlColourAdjust* m_colour;
    CameraControlExposureIrisWidget* m_exposure;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_vynConnections;
    QList<QMetaObject::Connection> m_colourConnections;
};
