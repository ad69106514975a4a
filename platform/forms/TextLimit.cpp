#include "platform/forms/TextLimit.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace forms {

namespace {

// Cuts an entry to the limit: the characters just typed or pasted (those before the cursor) go first.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(QObject* parent, int characters) : QValidator(parent), characters_(characters) {}
    int characters() const { return characters_; }

    State validate(QString& input, int& pos) const override {
        qsizetype excess = characterCount(input) - characters_;
        if (excess <= 0) return Acceptable;
        qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
        qsizetype start = end;
        for (; excess > 0 && start > 0; --excess) start -= startsPair(input, start - 2) ? 2 : 1;
        input.remove(start, end - start);
        pos = static_cast<int>(start);
        // A text set from outside, cursor at its start: the end goes.
        qsizetype cut = input.size();
        for (; excess > 0 && cut > 0; --excess) cut -= startsPair(input, cut - 2) ? 2 : 1;
        input.truncate(cut);
        pos = std::min(pos, static_cast<int>(input.size()));
        return Acceptable;
    }

private:
    static bool startsPair(const QString& s, qsizetype i) {
        return i >= 0 && i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate();
    }

    int characters_;
};

}  // namespace

qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

void limitLength(QLineEdit* box, int characters) {
    if (!box) return;
    const auto* old = dynamic_cast<const CharacterLimit*>(box->validator());
    if (characters > 0) {
        auto* limit = new CharacterLimit(box, characters);
        box->setValidator(limit);
        // A text already there is held to the limit too (its end goes).
        QString text = box->text();
        int pos = static_cast<int>(text.size());
        limit->validate(text, pos);
        if (text != box->text()) box->setText(text);
    } else if (old) {
        box->setValidator(nullptr);
    }
    delete old;
}

int lengthLimit(const QLineEdit* box) {
    const auto* limit = box ? dynamic_cast<const CharacterLimit*>(box->validator()) : nullptr;
    return limit ? limit->characters() : 0;
}

}  // namespace forms
