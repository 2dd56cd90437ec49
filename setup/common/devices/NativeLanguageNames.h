// The name of a language in that language, for a language menu, from a device's language code
// ("en", "zh-cn", "pt-BR"; letter case does not matter). The names come from Qt's locale data;
// Spanish and Portuguese lose their country part and American English is plain "English".
#pragma once

#include <QObject>
#include <QString>

class Languages : public QObject {
    Q_OBJECT
public:
    // Capitalised native name; "" for a code without letters.
    static QString nativeLanguageName(QString code);
};
