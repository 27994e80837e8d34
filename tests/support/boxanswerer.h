// Answers the panel's message boxes the way an operator would: notes each box's title, text and
// icon, lets the test look around while it is open, then presses its OK button.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool onlyOk;
};

class BoxAnswerer
{
public:
    // onBox runs while the box is still open.
    explicit BoxAnswerer(std::function<void(const SeenBox &, int number)> onBox = {})
        : m_onBox(std::move(onBox))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answerOpenBox(); });
        m_timer.start();
    }

    QList<SeenBox> boxes;

    QStringList texts() const
    {
        QStringList all;
        for (const SeenBox &box : boxes)
            all << box.text;
        return all;
    }

private:
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_answered)
            return;
        m_answered = box;
        const SeenBox seen{box->windowTitle(), box->text(), box->icon(),
                           box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr};
        boxes << seen;
        if (m_onBox)
            m_onBox(seen, int(boxes.size()));
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_answered;
    std::function<void(const SeenBox &, int)> m_onBox;
};
