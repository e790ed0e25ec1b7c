#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace noonstride {

// Base of every failure the application raises; the message is user-presentable text.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A stored or received JSON value that does not have the expected form.
class JsonReadError : public Failure
{
public:
    using Failure::Failure;
};

// A value that cannot be written as JSON (for example a non-finite number).
class JsonWriteError : public Failure
{
public:
    using Failure::Failure;
};

// The text to show for a caught failure: its message, or "unknown error" when it has none (or is not a
// std::exception), so that a message built from it is never left blank. Every layer reports failures
// through these two.
QString failureText(const std::exception &error);
QString failureText(const std::exception_ptr &error);

} // namespace noonstride
