#pragma once
// Run-time failures that trapped procedures report and then step past.

#include <QString>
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

// The text a failure of any kind is reported with.
QString describeCurrentException();

} // namespace shell
