#include "bridge/uMqttUrl.h"

#include <QUrl>

namespace {

// "user:secret" of scheme://user:secret@host/...; the parser drops an empty
// password ("user:@host"), which still says the user meant to give one.
QString UserInfoRaw(const QString& Text) {
    const qsizetype Start = Text.indexOf(QLatin1String("://"));
    if (Start < 0)
        return QString();
    const QString Authority = Text.mid(Start + 3).section(u'/', 0, 0);
    const qsizetype At = Authority.lastIndexOf(u'@');
    return At < 0 ? QString() : Authority.left(At);
}

} // namespace

bool MqttTopicPrefixCheck(const QString& Prefix, QString& Err) {
    if (Prefix.isEmpty()) {
        Err = QStringLiteral("it is empty");
        return false;
    }
    if (Prefix.contains(u'+') || Prefix.contains(u'#')) {
        Err = QStringLiteral("'+' and '#' are wildcards, not topic letters");
        return false;
    }
    if (Prefix.contains(QChar(0))) {
        Err = QStringLiteral("it holds a null character");
        return false;
    }
    if (Prefix.split(u'/').contains(QString())) {
        Err = QStringLiteral("it has an empty level (a '/' at either end or '//')");
        return false;
    }
    if (Prefix.startsWith(u'$')) {
        Err = QStringLiteral("topics beginning with '$' are the broker's own");
        return false;
    }
    // The protocol's limit for a whole topic, with room for what follows the base.
    if (Prefix.toUtf8().size() > 60000) {
        Err = QStringLiteral("it is too long");
        return false;
    }
    return true;
}

bool MqttUrlParse(const QString& Text, TMqttUrl& Url, QString& Err) {
    const QUrl U(Text, QUrl::StrictMode);
    const QString Scheme = U.scheme();
    if (!U.isValid() || (Scheme != QLatin1String("mqtt") && Scheme != QLatin1String("mqtts"))) {
        Err = QStringLiteral("'%1' is not an address like mqtt://[USER@]HOST[:PORT][/BASE] "
                             "or mqtts://...")
                  .arg(Text);
        return false;
    }
    TMqttUrl R;
    R.Tls = Scheme == QLatin1String("mqtts");
    if (!U.password().isEmpty() || UserInfoRaw(Text).contains(u':')) {
        Err = QStringLiteral("the password is never part of the address: put it in a file "
                             "named by --mqtt-password-file, or in DORSENA_MQTT_PASSWORD");
        return false;
    }
    R.User = U.userName(QUrl::FullyDecoded);
    R.Host = U.host(QUrl::FullyDecoded);
    if (R.Host.isEmpty()) {
        Err = QStringLiteral("'%1' names no broker host").arg(Text);
        return false;
    }
    const int Port = U.port(-1);
    if (Port == 0) {
        Err = QStringLiteral("'%1': the port is 1 to 65535").arg(Text);
        return false;
    }
    R.Port = Port > 0 ? Port : R.Tls ? MqttTlsPort : MqttPort;
    if (U.hasQuery() || U.hasFragment()) {
        Err = QStringLiteral("'%1': an MQTT address has no '?' or '#' part").arg(Text);
        return false;
    }
    const QString Path = U.path(QUrl::FullyDecoded);
    if (!Path.isEmpty() && Path != QLatin1String("/")) {
        QString Base = Path.mid(1);
        if (Base.endsWith(u'/'))
            Base.chop(1);
        QString Why;
        if (!MqttTopicPrefixCheck(Base, Why)) {
            Err =
                QStringLiteral("'%1': the base topic '%2' cannot be used: %3").arg(Text, Base, Why);
            return false;
        }
        R.Base = Base;
    }
    Url = R;
    return true;
}
