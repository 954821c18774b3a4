#pragma once
// Run-time failures that trapped procedures report and then step past.

#include <QString>
#include <cstring>
#include <stdexcept>

namespace shell {

class Failure : public std::runtime_error {
  public:
    explicit Failure(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& description() const { return description_; }

  private:
    QString description_;
};

// Raised for an argument a helper cannot work with, such as a name without a dot.
class InvalidArgument : public Failure {
  public:
    InvalidArgument() : Failure(QStringLiteral("Invalid procedure call or argument")) {}
};

// A call the system refused, with its error number and its reason ("No space left on
// device"), so that a caller can tell a full or vanished device from one refused file.
class SystemFailure : public Failure {
  public:
    explicit SystemFailure(int number)
        : Failure(QString::fromLocal8Bit(std::strerror(number))), number_(number) {}
    int number() const { return number_; }

  private:
    int number_;
};

// The text a failure of any kind is reported with.
QString describeCurrentException();

} // namespace shell
