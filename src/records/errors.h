#pragma once

#include <QString>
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

} // namespace noonstride
