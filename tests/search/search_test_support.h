#pragma once

// Helpers shared by the search tests: running a search task to its end (failures included), fixtures,
// and readable test output for Qt types.
#include "records/place.h"

#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <qcoro/qcorotask.h>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace noonstride {
inline void PrintTo(const Place &place, std::ostream *os)
{
    *os << place.toJson().dump();
}
} // namespace noonstride

namespace noonstride::test {

// The names of places in their order (idsOf below gives their ids).
inline QStringList namesOf(const QList<Place> &places)
{
    QStringList names;
    for (const Place &place : places)
        names.append(place.name());
    return names;
}

namespace detail {
template<typename T>
QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error,
                             bool &done, QEventLoop &loop)
{
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs the event loop until `task` ends and returns its value or rethrows its failure. (QCoro::waitFor
// never returns when the task fails.) A task still running after a minute fails the test instead of
// hanging the suite.
template<typename T> T finish(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> capture = detail::captureOutcome(std::move(task), value, error, done, loop);
    if (!done) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        ADD_FAILURE() << "the search did not end";
        throw std::runtime_error("the search did not end");
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// The bytes of tests/data/search/<name>.
inline std::string readFixture(const char *name)
{
    QFile file(QStringLiteral(NOONSTRIDE_TEST_DATA_DIR "/search/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll().toStdString();
}

inline QStringList idsOf(const QList<Place> &places)
{
    QStringList ids;
    for (const Place &place : places)
        ids.append(place.id());
    return ids;
}

} // namespace noonstride::test
