// A Qt plug-in of another interface, for the host's tests: found, loaded and refused.
#include <QObject>
#include <QtPlugin>

class ForeignInterface {
public:
    virtual ~ForeignInterface() = default;
    virtual int answer() const = 0;
};
#define ForeignInterface_iid "com.example.Foreign/1.0"
Q_DECLARE_INTERFACE(ForeignInterface, ForeignInterface_iid)

class ForeignPlugin : public QObject, public ForeignInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ForeignInterface_iid FILE "TestPlugin.json")
    Q_INTERFACES(ForeignInterface)
public:
    int answer() const override { return 42; }
};

#include "ForeignPlugin.moc"
