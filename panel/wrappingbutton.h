// A text push button whose caption wraps over several lines of its face; the text itself stays
// exactly as given.
#pragma once

#include <QPushButton>
#include <QTextLayout>

class WrappingButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // Where the caption goes on the face, and the font in which all of it fits there.
    QRect captionArea() const;
    QFont captionFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The font that fits and the caption laid out in it, made anew only when the face, the text
    // or the font changes.
    void fitCaption(const QRect &textArea);
    void layOutCaption(const QRect &area, const QFont &font);

    QRect m_fittedArea;
    QString m_fittedText;
    QFont m_fittedFor;
    QFont m_fitted;
    QTextLayout m_caption;
    qreal m_captionTop = 0;
};
