#include "ui/uDebug.h"

#include "base/uCodePage.h"
#include "monitor/uMonitorState.h"
#include "ui/uFonts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>

TfDebug* fDebug = nullptr;

TDebugTimeSource DebugTimeSource = [] { return QTime::currentTime(); };

QString DebugTimeSeparator(const QLocale& Locale) {
    const QString Fmt = Locale.timeFormat(QLocale::ShortFormat);
    const qsizetype Minutes = Fmt.indexOf(u'm');
    qsizetype Hours = -1;
    for (qsizetype I = 0; I < Minutes; ++I)
        if (Fmt[I] == u'h' || Fmt[I] == u'H')
            Hours = I;
    if (Hours >= 0) {
        for (qsizetype I = Hours + 1; I < Minutes; ++I) {
            const QChar C = Fmt[I];
            if (!C.isLetter() && !C.isSpace() && C != u'\'')
                return QString(C);
        }
    }
    return QStringLiteral(":");
}

namespace {

// Fixed line height: MaxLi is a whole number of lines of the list's height.
// Every added line moves all lines shown, and laying their text out anew at
// each paint would cost more than the rest of the program: a plain line is
// painted once, as the style paints it, into a picture of its text that is
// kept while the line looks the same.
class TLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), TfDebug::ItemHeight};
    }

    void paint(QPainter* P, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // Selected, current or hovered lines, a few at most, have a background
        // across the list: they are painted straight.
        if (Option.state &
            (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) {
            QStyledItemDelegate::paint(P, Option, Index);
            return;
        }
        const qreal Dpr = P->device() ? P->device()->devicePixelRatioF() : 1.0;
        const QStyle::State Look = Option.state & (QStyle::State_Enabled | QStyle::State_Active);
        const QString Text = Index.data(Qt::DisplayRole).toString();
        const QString Key = QStringLiteral("%1 %2 %3 %4 %5|")
                                .arg(Option.rect.width())
                                .arg(Option.rect.height())
                                .arg(int(Look))
                                .arg(Dpr)
                                .arg(Option.palette.cacheKey()) +
                            Text;
        // Twice the lines the list shows: when more have been painted, those
        // that went up and out are the most, and all go.
        const qsizetype Shown = Option.widget ? Option.widget->height() / TfDebug::ItemHeight : 0;
        if (Pictures.size() > qMax<qsizetype>(PicturesMin, 2 * Shown))
            Pictures.clear();
        auto It = Pictures.find(Key);
        if (It == Pictures.end()) {
            // As wide as the text with room to spare, the rest of the line
            // being the list's background anyway.
            const int Width = qMin(Option.rect.width(),
                                   QFontMetrics(Option.font).horizontalAdvance(Text) + TextRoom);
            QPixmap Picture(QSize(Width, Option.rect.height()) * Dpr);
            Picture.setDevicePixelRatio(Dpr);
            // The list's own background under the line, as the view fills it.
            Picture.fill(Option.palette.color(QPalette::Base));
            QPainter Into(&Picture);
            QStyleOptionViewItem At = Option;
            At.rect.moveTopLeft(QPoint(0, 0));
            Into.setClipRect(QRect(0, 0, Width, Option.rect.height()));
            QStyledItemDelegate::paint(&Into, At, Index);
            Into.end();
            It = Pictures.insert(Key, Picture);
        }
        P->drawPixmap(Option.rect.topLeft(), *It);
    }

    // The list was emptied: no line is left to show.
    void Forget() { Pictures.clear(); }

private:
    static constexpr qsizetype PicturesMin = 64;
    // The style's margins before and after a line's text, and then some.
    static constexpr int TextRoom = 16;
    mutable QHash<QString, QPixmap> Pictures;
};

// What a line shows. No window is wide enough for more, and measuring and
// painting a megabyte of text per line would stall the window; the whole
// line stays with the item for Copy.
constexpr qsizetype ShownMax = 2000;
constexpr int WholeLineRole = Qt::UserRole;

void SetLine(QListWidgetItem* Item, const QString& Line) {
    if (Line.size() > ShownMax) {
        Item->setText(Line.left(ShownMax));
        Item->setData(WholeLineRole, Line);
    } else {
        Item->setText(Line);
        Item->setData(WholeLineRole, QVariant());
    }
}

QString Stamp(const QTime& T) {
    static const QString Sep = DebugTimeSeparator(QLocale::system());
    return QStringLiteral("%1%2%3 ")
        .arg(T.minute(), 2, 10, QChar(u'0'))
        .arg(Sep)
        .arg(T.second(), 2, 10, QChar(u'0'));
}

void AppendEscape(QString& Out, uint Code) {
    Out += u'<';
    Out += QStringLiteral("%1").arg(Code, 2, 16, QChar(u'0')).toUpper();
    Out += u'>';
}

// What each byte shows as: control characters escaped, the rest through Char.
using TByteTable = QList<QString>;

template <typename TChar> TByteTable MakeByteTable(TChar Char) {
    TByteTable T(256);
    for (uint B = 0; B < 256; ++B) {
        if (B < 0x20)
            AppendEscape(T[B], B);
        else
            T[B] = Char(B);
    }
    return T;
}

QString TableText(const QByteArray& S, const TByteTable& Table) {
    QString Out;
    Out.reserve(S.size());
    for (const char Ch : S)
        Out += Table[uchar(Ch)];
    return Out;
}

// Every byte the character of the same code.
QString ByteText(const QByteArray& S) {
    static const TByteTable Table = MakeByteTable([](uint B) { return QString(QChar(B)); });
    return TableText(S, Table);
}

// Every byte the character it stands for in the display code page.
QString CodePageText(const QByteArray& S) {
    static const TByteTable Table =
        MakeByteTable([](uint B) { return NameText(QByteArray(1, char(B))); });
    return TableText(S, Table);
}

QString UnitText(const QString& S) {
    QString Out;
    Out.reserve(S.size());
    for (const QChar C : S) {
        if (C.unicode() < 0x20)
            AppendEscape(Out, C.unicode());
        else
            Out += C;
    }
    return Out;
}

QString Hex(const QByteArray& S) {
    QString Out;
    Out.reserve(S.size() * 3);
    for (const char Ch : S) {
        Out += QStringLiteral("%1").arg(uint(uchar(Ch)), 2, 16, QChar(u'0')).toUpper();
        Out += u' ';
    }
    return Out;
}

} // namespace

TfDebug::TfDebug(QWidget* Parent) : QWidget(Parent) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Debug"));
    setFont(UiFont(11, false, QStringLiteral("Tahoma")));

    lst1 = new QListWidget(this);
    lst1->setFont(UiFont(11));
    lst1->setItemDelegate(new TLineDelegate(lst1));
    lst1->setUniformItemSizes(true);
    lst1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lst1->setWordWrap(false);
    lst1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    pm1 = new QMenu(this);
    Copy1 = pm1->addAction(QStringLiteral("Copy"));
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    lst1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lst1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { pm1->popup(lst1->viewport()->mapToGlobal(Pos)); });

    resize(328, 408);
    lst1->setGeometry(rect());
    FormCreate();
}

QString TfDebug::LineText(const QListWidgetItem* Item) {
    const QVariant Whole = Item->data(WholeLineRole);
    return Whole.isValid() ? Whole.toString() : Item->text();
}

QString TfDebug::LineOf(const TLine& Line) {
    QString Text = Stamp(Line.At);
    switch (Line.Kind) {
    case TLineKind::Plain:
        Text += Line.S;
        break;
    case TLineKind::Text:
        Text += NameText(Line.S1) + QStringLiteral(":|") + ByteText(Line.S2) + u'|';
        break;
    case TLineKind::TextW:
        Text += Line.S + QStringLiteral(":|") + UnitText(Line.W) + u'|';
        break;
    case TLineKind::Hex:
        Text += NameText(Line.S1) + u':' + Hex(Line.S2);
        break;
    case TLineKind::HexTxt:
        Text += NameText(Line.S1) + u':' + Hex(Line.S2) + u'|' + CodePageText(Line.S2) + u'|';
        break;
    }
    return Text + Line.Tail;
}

void TfDebug::InsertLine(const QString& Line) {
    auto* Item = new QListWidgetItem;
    SetLine(Item, Line);
    lst1->addItem(Item);
}

void TfDebug::TrimTo(qsizetype Keep) {
    // Stops on an empty list whatever MaxLi is, even 0 or below.
    while (lst1->count() > 0 && lst1->count() > Keep)
        delete lst1->takeItem(0);
}

void TfDebug::AddLine(TLine Line) {
    Line.At = DebugTimeSource();
    if (BurstDepth == 0) {
        InsertLine(LineOf(Line));
        TrimTo(MaxLi);
        return;
    }
    BurstAdded = true;
    Burst.push_back(std::move(Line));
    while (!Burst.empty() && qsizetype(Burst.size()) > MaxLi)
        Burst.pop_front();
}

void TfDebug::BurstBegin() {
    ++BurstDepth;
}

void TfDebug::BurstEnd() {
    if (BurstDepth == 0 || --BurstDepth > 0)
        return;
    if (BurstAdded) {
        // The old lines that the new ones push out go first, so no line is
        // inserted only to be taken out again.
        TrimTo(MaxLi - qsizetype(Burst.size()));
        for (const TLine& Line : Burst)
            InsertLine(LineOf(Line));
        TrimTo(MaxLi);
    }
    Burst.clear();
    BurstAdded = false;
}

void TfDebug::Add(const QString& S) {
    if (!MonitorState.DebugOn)
        return;
    AddLine(TLine(TLineKind::Plain, S));
}

void TfDebug::AddText(const QByteArray& S1, const QByteArray& S2) {
    if (!MonitorState.DebugOn)
        return;
    AddLine(TLine(TLineKind::Text, {}, S1, S2));
}

void TfDebug::AddTextW(const QString& S1, const QString& S2) {
    if (!MonitorState.DebugOn)
        return;
    AddLine(TLine(TLineKind::TextW, S1, {}, {}, S2));
}

void TfDebug::AddHex(const QByteArray& S1, const QByteArray& S2) {
    if (!MonitorState.DebugOn)
        return;
    AddLine(TLine(TLineKind::Hex, {}, S1, S2));
}

void TfDebug::AddHexTxt(const QByteArray& S1, const QByteArray& S2) {
    if (!MonitorState.DebugOn)
        return;
    AddLine(TLine(TLineKind::HexTxt, {}, S1, S2));
}

void TfDebug::InsEnd(const QString& S) {
    if (!MonitorState.DebugOn)
        return;
    if (BurstAdded) {
        if (!Burst.empty()) {
            Burst.back().Tail += S;
            return;
        }
        // Every line of the burst went, and the old ones with them.
        TrimTo(MaxLi);
        BurstAdded = false;
    }
    if (lst1->count() == 0)
        lst1->addItem(QString());
    QListWidgetItem* Last = lst1->item(lst1->count() - 1);
    SetLine(Last, LineText(Last) + S);
}

void TfDebug::Append(const QString& S) {
    InsEnd(S);
}

void TfDebug::FormCreate() {
    MaxLi = 100;
}

void TfDebug::FormShow() {
    setWindowTitle(MonitorState.DebugCapHead + QStringLiteral(" - Debug") +
                   MonitorState.DebugCapTail);
    FormResize();
}

void TfDebug::FormResize() {
    MaxLi = lst1->height() / ItemHeight - 1;
}

void TfDebug::FormClose() {
    lst1->clear();
    Burst.clear();
    if (auto* Lines = dynamic_cast<TLineDelegate*>(lst1->itemDelegate()))
        Lines->Forget();
    MonitorState.DebugOn = false;
}

void TfDebug::Copy1Click() {
    QString Text;
    for (int I = 0; I < lst1->count(); ++I) {
        const QListWidgetItem* Item = lst1->item(I);
        if (Item->isSelected())
            Text += LineText(Item) + QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(Text);
}

void TfDebug::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FormShow();
}

void TfDebug::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    lst1->setGeometry(rect());
    FormResize();
}

void TfDebug::closeEvent(QCloseEvent* Event) {
    FormClose();
    Event->accept();
}
