/*
 * Turns the simulator's command line into a TSimOptions. One TOpt holds every option, and Describe
 * registers it, so parsing and the help text always list the same options. ParseSimOptions fills a
 * local record R step by step: it parses the arguments, returns early when help is asked for,
 * range-checks each number through one lambda, then checks combinations, the address and the name
 * lists. The caller's Options is written only on success, so a failure leaves it as it was.
 * SimHelpText builds the same parser only to take its text.
 */
#include "SimOptions.h"

#include <QCommandLineParser>

namespace {

// The last argument of an option is its default, and P.value returns it when the option is absent,
// so the number checks always see text such as "8". Options given no value name (Silent, Flood,
// HttpHang, HttpDrop, Answers, Quiet) are switches, read only with isSet.
struct TOpt {
    QCommandLineOption Mode{QStringLiteral("mode"),
                            QStringLiteral("Communication mode the settings document reports:\n"
                                           "0 TCP server (Orvane), 3 WEB; 1 TCP client or\n"
                                           "2 UDP to see Dorsena refuse them. Default 0."),
                            QStringLiteral("0-3"), QStringLiteral("0")};
    QCommandLineOption Address{QStringLiteral("address"),
                               QStringLiteral("IPv4 address both ports listen on. Default\n"
                                              "127.0.0.1 (this computer only)."),
                               QStringLiteral("ip"), QStringLiteral("127.0.0.1")};
    QCommandLineOption HttpPort{QStringLiteral("http-port"),
                                QStringLiteral("Port of the web documents; 0 takes a free one\n"
                                               "(the start-up line names it). Default 8080."),
                                QStringLiteral("port"), QStringLiteral("8080")};
    QCommandLineOption OrvPort{
        QStringLiteral("orvane-port"),
        QStringLiteral("Orvane TCP port (mode 0 only), reported as lport\n"
                       "in settings.xml; 0 takes a free one. Default 10001."),
        QStringLiteral("port"), QStringLiteral("10001")};
    QCommandLineOption Inputs{QStringLiteral("inputs"),
                              QStringLiteral("Number of inputs, 0 to 256. Default 8."),
                              QStringLiteral("n"), QStringLiteral("8")};
    QCommandLineOption Outputs{QStringLiteral("outputs"),
                               QStringLiteral("Number of outputs, 0 to 256 (127 in mode 0).\n"
                                              "Default 8."),
                               QStringLiteral("n"), QStringLiteral("8")};
    QCommandLineOption Name{QStringLiteral("name"),
                            QStringLiteral("Name of the module. Default \"Bench module\"."),
                            QStringLiteral("text"), QStringLiteral("Bench module")};
    QCommandLineOption Serial{QStringLiteral("serial"),
                              QStringLiteral("Serial number shown as S/N. Default 1."),
                              QStringLiteral("text"), QStringLiteral("1")};
    QCommandLineOption InNames{QStringLiteral("in-names"),
                               QStringLiteral("Comma-separated input names, in order; inputs\n"
                                              "left out or left empty are \"In n\"."),
                               QStringLiteral("list")};
    QCommandLineOption OutNames{QStringLiteral("out-names"),
                                QStringLiteral("Comma-separated output names; outputs left out\n"
                                               "are \"Out n\"."),
                                QStringLiteral("list")};
    QCommandLineOption Toggle{QStringLiteral("toggle-ms"),
                              QStringLiteral("Inputs change by themselves: one input flips\n"
                                             "every this many ms (10 or more; 0 never).\n"
                                             "Default 0."),
                              QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption Silent{QStringLiteral("orv-silent"),
                              QStringLiteral("Fault: take Orvane requests but never answer.")};
    QCommandLineOption SilentAfter{QStringLiteral("orv-silent-after"),
                                   QStringLiteral("Fault: answer Orvane requests for this many\n"
                                                  "seconds after start, then stop answering."),
                                   QStringLiteral("s"), QStringLiteral("0")};
    QCommandLineOption DropEvery{QStringLiteral("orv-drop-every"),
                                 QStringLiteral("Fault: close the Orvane connection every this\n"
                                                "many seconds."),
                                 QStringLiteral("s"), QStringLiteral("0")};
    QCommandLineOption GarbageEvery{QStringLiteral("orv-garbage-every"),
                                    QStringLiteral("Fault: every this many seconds, send stray\n"
                                                   "bytes and a broken frame before an answer."),
                                    QStringLiteral("s"), QStringLiteral("0")};
    QCommandLineOption Flood{QStringLiteral("orv-flood"),
                             QStringLiteral("Fault: once connected, send \"*a\" over and over,\n"
                                            "without end, and answer nothing.")};
    QCommandLineOption FloodFor{QStringLiteral("orv-flood-for"),
                                QStringLiteral("Fault: from the first Orvane connection on, for\n"
                                               "this many seconds send \"*a\" as fast as it is\n"
                                               "taken and answer nothing; then stop and answer\n"
                                               "again. The end prints the bytes sent."),
                                QStringLiteral("s"), QStringLiteral("0")};
    QCommandLineOption FramesBefore{
        QStringLiteral("orv-frames-before"),
        QStringLiteral("Fault: send this many good answers that change\n"
                       "nothing (signature 3) before every answer, in\n"
                       "the same write."),
        QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption Pieces{QStringLiteral("orv-pieces"),
                              QStringLiteral("Send Orvane answers in pieces of this many bytes\n"
                                             "(0: whole)."),
                              QStringLiteral("bytes"), QStringLiteral("0")};
    QCommandLineOption HttpDelay{QStringLiteral("http-delay"),
                                 QStringLiteral("Fault: answer every web request this many ms\n"
                                                "late (Dorsena reports \"Get timeout\" from\n"
                                                "5000)."),
                                 QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption HttpStatus{QStringLiteral("http-status"),
                                  QStringLiteral("Fault: answer /fresh.xml and /set.xml with this\n"
                                                 "status code, e.g. 404 or 500. Default 200."),
                                  QStringLiteral("code"), QStringLiteral("200")};
    QCommandLineOption HttpHang{QStringLiteral("http-hang"),
                                QStringLiteral("Fault: take /fresh.xml requests, never answer.")};
    QCommandLineOption HttpDrop{QStringLiteral("http-drop"),
                                QStringLiteral("Fault: close /fresh.xml connections without a\n"
                                               "word.")};
    QCommandLineOption Answers{QStringLiteral("answers"),
                               QStringLiteral("Also print every answer sent.")};
    QCommandLineOption Quiet{QStringLiteral("quiet"),
                             QStringLiteral("Print only the start-up line and errors.")};
};

// The upper bound for both the input and the output count, in every mode.
constexpr int MaxItems = 256;
// An output's number travels in bits 0 to 6 of the Orvane set command.
constexpr int MaxOrvaneOutputs = 127;

// ParseAsLongOptions makes "-mode 0" mean "--mode 0" rather than the letters m, o, d and e as
// separate short options.
void Describe(QCommandLineParser& P, const TOpt& O) {
    P.setApplicationDescription(QStringLiteral(
        "A simulated Tarvo I/O module for Dorsena, in one process: its web documents\n"
        "(/settings.xml, /fresh.xml, /set.xml) over HTTP and, in mode 0, the Orvane\n"
        "protocol (frame format 97) on its TCP port; both share one set of inputs and\n"
        "outputs. Point Dorsena's address field at <address>:<http-port>.\n"
        "\n"
        "Every line printed starts with the milliseconds since start:\n"
        "  HTTP GET <path>              a web request received\n"
        "  ORV sig <n> <what>: <hex>    an Orvane request received\n"
        "  ORV connected / closed       the Orvane connection\n"
        "  outputs 10000000             output states after a change, output 1 first\n"
        "  inputs 01000000              input states after a change (--toggle-ms)\n"
        "Stop it with Ctrl-C."));
    P.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // These are the help switches that ParseSimOptions checks by name.
    P.addHelpOption();
    P.addOptions({O.Mode,       O.Address,  O.HttpPort,     O.OrvPort,   O.Inputs,
                  O.Outputs,    O.Name,     O.Serial,       O.InNames,   O.OutNames,
                  O.Toggle,     O.Silent,   O.SilentAfter,  O.DropEvery, O.GarbageEvery,
                  O.Flood,      O.FloodFor, O.FramesBefore, O.Pieces,    O.HttpDelay,
                  O.HttpStatus, O.HttpHang, O.HttpDrop,     O.Answers,   O.Quiet});
}

// Names from a comma list, filled up with Prefix + number.
bool NamesFrom(const QString& List, int Count, const QString& Prefix, const QString& Option,
               QStringList& Out, QString& Error) {
    // The empty check matters because splitting an empty string gives one empty entry. With
    // --inputs 0 and no names, that single entry would count as 1 name for 0 and raise a false
    // error.
    Out = List.isEmpty() ? QStringList() : List.split(QLatin1Char(','));
    // For example, --inputs 2 with --in-names a,b,c fails with "gives 3 names for 2". The message
    // asks for the count first because Count comes from the count option, which is already parsed.
    if (Out.size() > Count) {
        Error = QStringLiteral("--%1 gives %2 names for %3 (set the count first)")
                    .arg(Option)
                    .arg(Out.size())
                    .arg(Count);
        return false;
    }
    // Padding adds empty entries, which the loop then numbers. With Count 4, "Pump, ,Fan" becomes
    // Pump, In 2, Fan, In 4: the blank is trimmed to empty, and numbering starts at 1.
    Out.resize(Count);
    for (qsizetype I = 0; I < Count; ++I) {
        Out[I] = Out[I].trimmed();
        if (Out[I].isEmpty())
            Out[I] = Prefix + QString::number(I + 1);
    }
    return true;
}

} // namespace

bool ParseSimOptions(const QStringList& Args, TSimOptions& Options, QString& Error) {
    const TOpt O;
    QCommandLineParser P;
    Describe(P, O);
    // parse() is used rather than process(), so help and bad options neither print nor end the
    // program here. The caller gets Help or Error and decides what to do.
    if (!P.parse(Args)) {
        Error = P.errorText();
        return false;
    }
    // parse() takes the first entry of Args as the program name, so any further bare word is an
    // error.
    if (!P.positionalArguments().isEmpty()) {
        Error = QStringLiteral("unexpected argument \"%1\"").arg(P.positionalArguments().first());
        return false;
    }
    TSimOptions R;
    // Help returns before any value is checked, so --help still works next to out-of-range values.
    // Every other field of R keeps its default.
    R.Help = P.isSet(QStringLiteral("help")) || P.isSet(QStringLiteral("help-all"));
    if (R.Help) {
        Options = R;
        return true;
    }
    // Whole decimal numbers only: "8x", "0x10" and "" are refused.
    const auto Int = [&P, &Error](const QCommandLineOption& Opt, int Min, int Max, int& Value) {
        bool Ok = false;
        const QString Text = P.value(Opt).trimmed();
        // The value is read as a 64-bit number and compared before it is narrowed to int.
        // "99999999999" therefore fails the range check instead of wrapping. The message quotes
        // the untrimmed text the user typed.
        const qlonglong V = Text.toLongLong(&Ok, 10);
        if (!Ok || V < Min || V > Max) {
            Error = QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                        .arg(Opt.names().first())
                        .arg(Min)
                        .arg(Max)
                        .arg(P.value(Opt));
            return false;
        }
        Value = static_cast<int>(V);
        return true;
    };
    // The checks stop at the first bad option, so only that option's message is reported. The
    // partly filled R is thrown away.
    if (!Int(O.Mode, 0, 3, R.Mode) || !Int(O.HttpPort, 0, 65535, R.HttpPort) ||
        !Int(O.OrvPort, 0, 65535, R.OrvanePort) || !Int(O.Inputs, 0, MaxItems, R.Inputs) ||
        !Int(O.Outputs, 0, MaxItems, R.Outputs) || !Int(O.Toggle, 0, 86400000, R.ToggleMs) ||
        !Int(O.SilentAfter, 0, 86400, R.OrvSilentAfterS) ||
        !Int(O.DropEvery, 0, 86400, R.OrvDropEveryS) ||
        !Int(O.GarbageEvery, 0, 86400, R.OrvGarbageEveryS) ||
        !Int(O.FloodFor, 0, 86400, R.OrvFloodForS) ||
        !Int(O.FramesBefore, 0, 100000, R.OrvFramesBefore) ||
        !Int(O.Pieces, 0, 65536, R.OrvPieceBytes) || !Int(O.HttpDelay, 0, 600000, R.HttpDelayMs) ||
        !Int(O.HttpStatus, 100, 599, R.HttpStatus))
        return false;
    // 127 is the largest number 7 bits hold. The limit applies only in mode 0, the one mode that
    // serves Orvane.
    if (R.Mode == 0 && R.Outputs > MaxOrvaneOutputs) {
        Error = QStringLiteral("mode 0 has at most %1 outputs: the Orvane set command numbers "
                               "them in 7 bits")
                    .arg(MaxOrvaneOutputs);
        return false;
    }
    // 0 turns toggling off. Only 1 to 9 are refused here, since the lambda has already bounded the
    // upper end.
    if (R.ToggleMs > 0 && R.ToggleMs < 10) {
        Error = QStringLiteral("--toggle-ms takes 0 or at least 10");
        return false;
    }
    // Dorsena's address field takes dotted IPv4 only.
    const QString AddressText = P.value(O.Address).trimmed();
    // An IPv6 text parses to a non-null address of another protocol, so the protocol test refuses
    // it. The dot count also demands the full four-part form, whatever shorter forms the parser
    // might take.
    R.Address = QHostAddress(AddressText);
    if (R.Address.isNull() || R.Address.protocol() != QAbstractSocket::IPv4Protocol ||
        AddressText.count(QLatin1Char('.')) != 3) {
        Error = QStringLiteral("--address takes a dotted IPv4 address such as 127.0.0.1, not "
                               "\"%1\"")
                    .arg(P.value(O.Address));
        return false;
    }
    // A clash matters only in mode 0, where the Orvane port is used. Port 0 is excluded because
    // two zeros each take their own free port and cannot meet.
    if (R.Mode == 0 && R.HttpPort != 0 && R.HttpPort == R.OrvanePort) {
        Error = QStringLiteral("--http-port and --orvane-port are both %1").arg(R.HttpPort);
        return false;
    }
    // Name and serial are taken as given, untrimmed and without a length check.
    R.Name = P.value(O.Name);
    R.SerialNo = P.value(O.Serial);
    // Both counts are range-checked by this point, so resizing to Count stays within 0 to 256.
    if (!NamesFrom(P.value(O.InNames), R.Inputs, QStringLiteral("In "), QStringLiteral("in-names"),
                   R.InNames, Error) ||
        !NamesFrom(P.value(O.OutNames), R.Outputs, QStringLiteral("Out "),
                   QStringLiteral("out-names"), R.OutNames, Error))
        return false;
    R.OrvSilent = P.isSet(O.Silent);
    R.OrvFlood = P.isSet(O.Flood);
    // --orv-flood runs without end while --orv-flood-for stops after a time, so both together are
    // refused.
    if (R.OrvFlood && R.OrvFloodForS > 0) {
        Error = QStringLiteral("--orv-flood and --orv-flood-for exclude each other");
        return false;
    }
    R.HttpHang = P.isSet(O.HttpHang);
    R.HttpDrop = P.isSet(O.HttpDrop);
    // Hanging and dropping are two different answers to the same /fresh.xml request, so only one
    // of them can be chosen.
    if (R.HttpHang && R.HttpDrop) {
        Error = QStringLiteral("--http-hang and --http-drop exclude each other");
        return false;
    }
    R.ShowAnswers = P.isSet(O.Answers);
    R.Quiet = P.isSet(O.Quiet);
    // The single write to the caller's record on the normal path.
    Options = R;
    return true;
}

// Its own TOpt and parser, never given arguments, so the text reflects only the registered options
// and their defaults.
QString SimHelpText() {
    const TOpt O;
    QCommandLineParser P;
    Describe(P, O);
    return P.helpText();
}
