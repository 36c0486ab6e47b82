#include "MqttBroker.h"

#include "HostShell.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString Mosquitto = QStringLiteral("/usr/sbin/mosquitto");
const QString MosquittoPasswd = QStringLiteral("/usr/bin/mosquitto_passwd");
const QString Openssl = QStringLiteral("/usr/bin/openssl");
const QString Timeout = QStringLiteral("/usr/bin/timeout");

// For sh: one word, whatever it holds.
QString Quoted(QString Word) {
    Word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + Word + u'\'';
}

// Binary: a Windows test's text mode would end the host's lines with CR LF.
bool WriteFile(const QString& Path, const QString& Text) {
    QFile F(Path);
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           F.write(Text.toUtf8()) == Text.toUtf8().size();
}

QString ReadFile(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

quint16 FreePort() {
    QTcpServer Server;
    return Server.listen(QHostAddress::LocalHost, 0) ? Server.serverPort() : 0;
}

bool Accepts(quint16 Port) {
    QTcpSocket Socket;
    Socket.connectToHost(QHostAddress::LocalHost, Port);
    return Socket.waitForConnected(250);
}

// Makes a CA, and a server certificate it signs for the addresses a client
// may name the broker by, which the client checks.
const char* const MakeCertificates =
    "set -e\n"
    "KEY='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes'\n"
    "%1 req -x509 $KEY -days 2 -subj '/CN=Dorsena test CA' -keyout ca.key -out ca.crt\n"
    "%1 req $KEY -subj /CN=localhost -keyout server.key -out server.csr\n"
    "echo 'subjectAltName = IP:127.0.0.1, DNS:localhost' >server.ext\n"
    "%1 x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 "
    "-extfile server.ext -out server.crt\n";

} // namespace

TMqttBroker::TMqttBroker(TMqttBrokerOptions Options) : Options(std::move(Options)) {}

TMqttBroker::~TMqttBroker() {
    if (Up)
        Stop(TMqttStop::Kill);
}

QString TMqttBroker::Missing() const {
    if (const QString Why = HostShellMissing(); !Why.isEmpty())
        return Why;
    QStringList Needed = {Mosquitto, Timeout};
    if (Options.Tls)
        Needed.append(Openssl);
    if (!Options.Users.empty())
        Needed.append(MosquittoPasswd);
    for (const QString& Program : Needed)
        if (!QFileInfo(LocalPath(Program)).isFile())
            return Program +
                   QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
    return {};
}

bool TMqttBroker::Start() {
    Err.clear();
    if (const QString Why = Missing(); !Why.isEmpty())
        return Fail(Why, {});
    if (!Dir.isValid())
        return Fail(QStringLiteral("no temporary folder: ") + Dir.errorString(), {});
    if (!Prepared && !Prepare())
        return false;
    PortNo = FreePort();
    if (PortNo == 0)
        return Fail(QStringLiteral("no free port on 127.0.0.1"), {});
    if (!WriteConfig())
        return Fail(QStringLiteral("could not write ") + Local("mosquitto.conf"), {});
    return Launch();
}

bool TMqttBroker::Stop(TMqttStop How) {
    Err.clear();
    if (!Up)
        return true;
    Up = false;
    const QString Signal = How == TMqttStop::Kill ? QStringLiteral("KILL") : QStringLiteral("TERM");
    if (!HostRun(QStringLiteral("stop"),
                 QStringLiteral("kill -s %1 \"$(cat broker.pid)\"").arg(Signal)))
        return Fail(QStringLiteral("could not start the host's shell to stop mosquitto"), {});
    if (!WaitFor(QStringLiteral("broker")))
        return Fail(
            QStringLiteral("mosquitto had not ended %1 ms after SIG%2").arg(WaitMs).arg(Signal),
            {QStringLiteral("stop"), QStringLiteral("broker")});
    return true;
}

bool TMqttBroker::Running() const {
    return Up && !QFile::exists(Local(QStringLiteral("broker.rc")));
}

bool TMqttBroker::Restart() {
    if (PortNo == 0)
        return Start();
    if (Up && !Stop())
        return false;
    Err.clear();
    return Launch();
}

QString TMqttBroker::CaFile() const {
    return Options.Tls ? Local(QStringLiteral("ca.crt")) : QString();
}

QString TMqttBroker::Log() const {
    return ReadFile(Local(QStringLiteral("broker.log")));
}

bool TMqttBroker::Prepare() {
    QStringList Steps;
    if (Options.Tls)
        Steps.append(QString::fromLatin1(MakeCertificates).arg(Openssl));
    // One at a time (the first one creates the file): hashing a plain file
    // (-U) would cut a password at a colon.
    QString Create = QStringLiteral("-c");
    for (const auto& [User, Password] : Options.Users) {
        Steps.append(QStringLiteral("%1 %2 -b passwd %3 %4")
                         .arg(MosquittoPasswd, Create, Quoted(User), Quoted(Password)));
        Create.clear();
    }
    if (!Options.Acl.isEmpty() && !WriteFile(Local(QStringLiteral("acl")), Options.Acl))
        return Fail(QStringLiteral("could not write the ACL file"), {});
    if (!Steps.isEmpty()) {
        const QString Name = QStringLiteral("prepare");
        if (!HostRun(Name, Steps.join(u'\n')))
            return Fail(QStringLiteral("could not start the host's shell"), {});
        if (!WaitFor(Name))
            return Fail(QStringLiteral("the certificates and passwords were not made within %1 ms")
                            .arg(WaitMs),
                        {Name});
        if (ReadFile(Local(Name + QStringLiteral(".rc"))).trimmed() != u"0")
            return Fail(QStringLiteral("making the certificates and passwords failed"), {Name});
    }
    Prepared = true;
    return true;
}

bool TMqttBroker::WriteConfig() const {
    const QString Here = HostPath(Dir.path()) + u'/';
    QString Conf = QStringLiteral("persistence false\n"
                                  "per_listener_settings false\n"
                                  // As root it would become the user mosquitto, who may not
                                  // read this folder; as anyone else this changes nothing.
                                  "user root\n"
                                  "log_dest stderr\n"
                                  "log_type error\nlog_type warning\nlog_type notice\n"
                                  "log_type information\n"
                                  "connection_messages true\n");
    Conf += QStringLiteral("allow_anonymous %1\n")
                .arg(Options.AllowAnonymous ? QStringLiteral("true") : QStringLiteral("false"));
    if (!Options.Users.empty())
        Conf += QStringLiteral("password_file %1passwd\n").arg(Here);
    if (!Options.Acl.isEmpty())
        Conf += QStringLiteral("acl_file %1acl\n").arg(Here);
    Conf += QStringLiteral("listener %1 127.0.0.1\n").arg(PortNo);
    if (Options.Tls)
        Conf += QStringLiteral("cafile %1ca.crt\ncertfile %1server.crt\nkeyfile %1server.key\n")
                    .arg(Here);
    return WriteFile(Local(QStringLiteral("mosquitto.conf")), Conf);
}

bool TMqttBroker::Launch() {
    const QString Name = QStringLiteral("broker");
    const QString Ended = Local(Name + QStringLiteral(".rc"));
    QFile::remove(Local(QStringLiteral("broker.pid")));
    // broker.pid is mosquitto's own number, for Stop's signal; the time limit
    // ends it should the test never do so, and reaps it either way.
    const QString Run =
        QStringLiteral("%1 -s KILL %2 sh -c 'echo $$ >broker.pid.new && mv broker.pid.new "
                       "broker.pid && exec %3 -c mosquitto.conf'")
            .arg(Timeout)
            .arg(LifetimeS)
            .arg(Mosquitto);
    if (!HostRun(Name, Run))
        return Fail(QStringLiteral("could not start the host's shell"), {});
    const bool Settled =
        QTest::qWaitFor([&] { return QFile::exists(Ended) || Accepts(PortNo); }, WaitMs);
    if (Settled && !QFile::exists(Ended)) {
        Up = true;
        return true;
    }
    return Fail(Settled ? QStringLiteral("mosquitto ended at its start")
                        : QStringLiteral("mosquitto did not accept connections on port %1 within "
                                         "%2 ms")
                              .arg(PortNo)
                              .arg(WaitMs),
                {Name});
}

// NAME.sh runs Body in a subshell in the broker's folder, its output going to
// NAME.log, and reports Body's exit status in NAME.rc once it has ended.
bool TMqttBroker::HostRun(const QString& Name, const QString& Body) const {
    const QString Script = QStringLiteral("cd %1 || exit 1\n"
                                          "exec </dev/null >>%2.log 2>&1\n"
                                          "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"
                                          "(\n%3\n)\n"
                                          "echo $? >%2.rc.new && mv %2.rc.new %2.rc\n")
                               .arg(Quoted(HostPath(Dir.path())), Name, Body);
    const QString Path = Local(Name + QStringLiteral(".sh"));
    QFile::remove(Local(Name + QStringLiteral(".rc")));
    return WriteFile(Path, Script) && HostShellStart(HostPath(Path));
}

bool TMqttBroker::WaitFor(const QString& Name) const {
    const QString Ended = Local(Name + QStringLiteral(".rc"));
    return QTest::qWaitFor([&] { return QFile::exists(Ended); }, WaitMs);
}

bool TMqttBroker::Fail(const QString& What, const QStringList& LogNames) {
    Err = What;
    for (const QString& Name : LogNames) {
        const QStringList Lines = ReadFile(Local(Name + QStringLiteral(".log"))).split(u'\n');
        Err += QStringLiteral("\n--- the end of %1.log:\n").arg(Name) +
               Lines.mid(Lines.size() - 20).join(u'\n');
    }
    return false;
}
