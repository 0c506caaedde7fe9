/*
 * A line edit for numeric answers that checks each keystroke with a private validator, rebuilt
 * whenever the limits, decimals or format change. On focus in, the separators are stripped without
 * a change signal and the text is remembered. On focus out, a newly typed value below the minimum
 * is reverted, and a value within the limits is put back in its display format. Input the
 * validator refuses, and fraction digits after a refused decimal mark, show the allowed range as a
 * tool tip, which is kept as rejection().
 */
#include "entry/entry_number_box.h"

#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace tallwick::ui {
namespace {

// Only commas are removed: "1,234" becomes "1234".
QString WithoutSeparators(QString text) {
    return text.remove(QLatin1Char(','));
}

class NumberValidator : public QValidator {
  public:
    NumberValidator(double maximum, bool decimals, int maxLength, bool separators, QObject* parent)
        : QValidator(parent),
          maximum_(maximum),
          decimals_(decimals),
          maxLength_(maxLength),
          separators_(separators) {}

    // Example: with separators "1,234.5" passes as 1234.5, while "1,5" and "12,34" are refused.
    // The cursor position is unused.
    State validate(QString& input, int&) const override {
        // Separators only where they group thousands ("1,234" pasted); a typed "1,5" is a
        // decimal comma, never fifteen.
        static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        if (input.contains(QLatin1Char(',')) && (!separators_ || !grouped.match(input).hasMatch()))
            return Invalid;
        const QString text = WithoutSeparators(input);
        // An empty box is allowed; value() then gives the empty value.
        if (text.isEmpty()) return Acceptable;
        // The length is counted without separators: with maxLength 4, "1,234" counts as 4 and
        // passes.
        if (maxLength_ > 0 && text.size() > maxLength_) return Invalid;
        bool point = false;
        for (const QChar c : text) {
            // At most one point, and only when decimals are allowed. A minus sign or a full-width
            // digit (code above 127) is refused, so negative values cannot be typed.
            if (c == QLatin1Char('.') && decimals_ && !point) {
                point = true;
            } else if (!c.isDigit() || c.unicode() > 127) {
                return Invalid;
            }
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        // A lone "." stays Intermediate so that ".5" can be typed. The minimum is not checked
        // here; focusOutEvent handles it.
        if (text == QStringLiteral(".")) return Intermediate;
        return ok && value <= maximum_ ? Acceptable : Invalid;
    }

  private:
    double maximum_;
    bool decimals_;
    int maxLength_;
    bool separators_;
};

QString Number(double value) {
    // Whole values get no decimals, others the shortest form: 3 gives "3", 2.5 gives "2.5".
    return QString::number(value, 'f', value == std::floor(value) ? 0 : -1);
}

}  // namespace

EntryNumberBox::EntryNumberBox(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UpdateValidator();
    // Emitted when the validator refuses a key.
    connect(this, &QLineEdit::inputRejected, this, [this] { TellWhy(); });
}

QString EntryNumberBox::LimitsText() const {
    return QStringLiteral("可输入%1到%2之间的%3")
        .arg(Number(minimum_), Number(maximum_),
             decimals_ ? QStringLiteral("数") : QStringLiteral("整数"));
}

void EntryNumberBox::TellWhy() {
    rejection_ = LimitsText();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), rejection_, this);
}

double EntryNumberBox::value() const {
    const QString text = WithoutSeparators(this->text()).trimmed();
    if (text.isEmpty()) return emptyValue_;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    return ok ? parsed : emptyValue_;
}

void EntryNumberBox::setValue(double value) {
    // With the focus, the text is shown as typed (no separators, a Thousands zero empty); without
    // it, in the display format. Text is set only when it differs.
    const QString text = hasFocus() ? (value == 0 && format_ == Format::Thousands
                                           ? QString()
                                           : WithoutSeparators(Display(value)))
                                    : Display(value);
    if (text != this->text()) setText(text);
}

void EntryNumberBox::setLimits(double minimum, double maximum, int maxLength) {
    minimum_ = minimum;
    maximum_ = maximum;
    maxLength_ = maxLength;
    UpdateValidator();
}

void EntryNumberBox::setDecimals(bool allowed) {
    decimals_ = allowed;
    UpdateValidator();
}

void EntryNumberBox::setFormat(Format format) {
    format_ = format;
    UpdateValidator();
}

void EntryNumberBox::UpdateValidator() {
    // The old validator is deleted before the new one, owned by this box, replaces it.
    delete validator();
    setValidator(
        new NumberValidator(maximum_, decimals_, maxLength_, format_ == Format::Thousands, this));
}

QString EntryNumberBox::Display(double value) const {
    const bool whole = value == std::floor(value);
    switch (format_) {
        case Format::SixDigits:
            // Example: 42 gives "000042". A fractional, negative or larger value falls back to
            // Number.
            if (whole && value >= 0 && value <= 999999)
                return QStringLiteral("%1").arg(static_cast<qint64>(value), 6, 10,
                                                QLatin1Char('0'));
            return Number(value);
        case Format::Plain:
            return Number(value);
        case Format::Thousands:
        default: {
            if (value == 0) return {};
            QLocale locale(QLocale::C);
            // The C locale omits group separators by default; the default options turn them on, so
            // 1234567 gives "1,234,567".
            locale.setNumberOptions(QLocale::DefaultNumberOptions);
            // Whole values below 1e18 go through an integer so no decimals appear; others use the
            // shortest floating form.
            if (whole && std::abs(value) < 1e18)
                return locale.toString(static_cast<qlonglong>(value));
            return locale.toString(value, 'f', QLocale::FloatingPointShortest);
        }
    }
}

void EntryNumberBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed[0].isDigit();
    // Example in an integer box: typing "12.5" leaves "12" rather than "125".
    if (fractionRefused_ && digit) {
        TellWhy();
        event->accept();
        return;
    }
    fractionRefused_ = false;
    // Full-width and Chinese marks are counted too, so a point typed through an input method is
    // recognised.
    static const QString decimalMarks = QStringLiteral(".,。，．");
    const bool decimalMark = typed.size() == 1 && decimalMarks.contains(typed[0]);
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    // A decimal mark that left the text unchanged was refused by the validator.
    if (decimalMark && text() == before) fractionRefused_ = true;
}

void EntryNumberBox::SelectAllWhenFocused() {
    if (hasFocus()) {
        selectAll();
    } else {
        // Deferred to the next focusInEvent.
        selectOnFocus_ = true;
    }
}

void EntryNumberBox::focusInEvent(QFocusEvent* event) {
    // The text at focus in; focus out uses it to tell a typed value from one already there, and to
    // revert.
    lastValid_ = text();
    rejection_.clear();
    fractionRefused_ = false;
    // Showing the same value without separators is no edit of the record.
    const QString plain = WithoutSeparators(text());
    if (plain != text()) {
        const QSignalBlocker sameValue(this);
        setText(plain);
    }
    QLineEdit::focusInEvent(event);
    if (selectOnFocus_) {
        selectOnFocus_ = false;
        // Selecting after the base handler makes this selection the last one made.
        selectAll();
    }
}

void EntryNumberBox::focusOutEvent(QFocusEvent* event) {
    // A value outside the limits that was there before is left to the error list; only a typed
    // one is refused.
    if (!text().isEmpty() && text() != lastValid_) {
        const double typed = value();
        if (typed < minimum_ || typed > maximum_) {
            // Below the minimum (the validator refuses above the maximum while typing): the box
            // says why and goes back to the value it had.
            TellWhy();
            setText(lastValid_);
        }
    }
    const QString shown = text().isEmpty() ? QString() : Display(value());
    // The text is reformatted only when the value lies within the limits; an out-of-range value
    // kept from before stays as shown. Example in Thousands: "1234" becomes "1,234" without a
    // change signal.
    if (shown != text() && value() == std::clamp(value(), minimum_, maximum_)) {
        const QSignalBlocker sameValue(this);
        setText(shown);
    }
    QLineEdit::focusOutEvent(event);
}

}  // namespace tallwick::ui
