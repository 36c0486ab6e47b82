// The fixed layout with the font this machine really draws: every caption of a
// fixed-size control fits inside that control.
#include "TestApp.h"
#include "main/uMainDs.h"
#include "ui/uFonts.h"
#include "ui/uPanel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// Collects every caption that does not fit, with its control and the widths.
class TFit {
public:
    QStringList Faults;

    // A button draws its caption into the style's contents rectangle.
    void Button(const QString& Where, const QPushButton* B, const QStringList& Captions) {
        QStyleOptionButton Opt;
        Opt.initFrom(B);
        if (B->autoDefault())
            Opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (B->isDefault())
            Opt.features |= QStyleOptionButton::DefaultButton;
        for (const QString& Caption : Captions) {
            Opt.text = Caption;
            const int Room =
                B->style()->subElementRect(QStyle::SE_PushButtonContents, &Opt, B).width();
            Check(Where, B->font(), Caption, Room);
        }
    }

    // A label whose room the layout fixes: its own width, or the distance to
    // the control that follows it.
    void Label(const QString& Where, const QLabel* L, const QStringList& Captions, int Room) {
        for (const QString& Caption : Captions)
            Check(Where, L->font(), Caption, Room);
    }

private:
    void Check(const QString& Where, const QFont& Font, const QString& Caption, int Room) {
        const int Need = QFontMetrics(Font).horizontalAdvance(Caption);
        if (Need > Room)
            Faults.append(QStringLiteral("%1 \"%2\": %3 px in %4 px (%5)")
                              .arg(Where, Caption)
                              .arg(Need)
                              .arg(Room)
                              .arg(QFontInfo(Font).family()));
    }
};

} // namespace

class TstFonts : public QObject {
    Q_OBJECT

private slots:
    void captionsFitTheirControls();
};

void TstFonts::captionsFitTheirControls() {
    TTestApp App;
    TfMainDs* W = fMainDs;
    W->show();
    W->PnlOutItemAdd(1);
    TFit Fit;

    // Top bar. The labels before a control stand at the design's distance from it.
    Fit.Label(QStringLiteral("lbl3"), W->lbl3, {QStringLiteral("Name :")},
              W->lbl4->x() - W->lbl3->x());
    Fit.Label(QStringLiteral("lbl6"), W->lbl6, {QStringLiteral("IP address [:port]")},
              (713 - 617) - 4); // the design's 96 px before the address field, less a gap
    Fit.Button(QStringLiteral("btnTrackSw"), W->btnTrackSw,
               {QStringLiteral("Start"), QStringLiteral("Stop")});

    // Bottom bar
    Fit.Label(QStringLiteral("pnl4"), W->pnl4,
              {QStringLiteral("x"), QStringLiteral("|"), QStringLiteral("/"), QStringLiteral("---"),
               QStringLiteral("\\")},
              W->pnl4->width());
    Fit.Label(QStringLiteral("lbl9"), W->lbl9, {QStringLiteral("Mode :")},
              W->lbl5->x() - W->lbl9->x());
    Fit.Label(QStringLiteral("lbl5"), W->lbl5,
              {QStringLiteral("TCP server"), QStringLiteral("TCP client"), QStringLiteral("UDP"),
               QStringLiteral("WEB"), QStringLiteral("???")},
              W->lbl5->width());

    // A tile's buttons
    Fit.Button(QStringLiteral("btnOn"), W->PnlOut[0].btnOn, {W->PnlOut[0].btnOn->text()});
    Fit.Button(QStringLiteral("btnOff"), W->PnlOut[0].btnOff, {W->PnlOut[0].btnOff->text()});

    // The service panel's twelve buttons
    const QList<QPushButton*> Panel = fPanel->findChildren<QPushButton*>();
    QCOMPARE(Panel.size(), 12);
    for (const QPushButton* B : Panel)
        Fit.Button(B->objectName(), B, {B->text()});

    QVERIFY2(Fit.Faults.isEmpty(),
             qPrintable(QStringLiteral("captions cut (is %1 installed? scripts/install-deps.sh):\n")
                            .arg(QLatin1String(UiFontSubstitute)) +
                        Fit.Faults.join(u'\n')));
}

QTEST_MAIN(TstFonts)
#include "tst_uFonts.moc"
