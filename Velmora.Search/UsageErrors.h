#pragma once

#include <stdexcept>
#include <string>

// The general errors for misuse of the search library's programming interface. They are not index
// errors: a caller that passes a wrong argument or calls an operation in the wrong state gets these.
namespace Velmora::Search {

/// A wrong argument; names the parameter it is about.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const std::string& message, std::string paramName)
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

/// An argument outside its allowed range; carries the value as text.
class ArgumentOutOfRange : public ArgumentError {
public:
    ArgumentOutOfRange(const std::string& message, std::string paramName, std::string actualValue)
        : ArgumentError(message, std::move(paramName)), actualValue_(std::move(actualValue)) {}
    const std::string& ActualValue() const { return actualValue_; }

private:
    std::string actualValue_;
};

/// An operation that the object's state does not allow. Every index error derives from it, so a
/// handler for this kind also handles them.
class InvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An operation on an object that was already disposed.
class ObjectDisposed : public InvalidOperation {
public:
    explicit ObjectDisposed(const std::string& objectName)
        : InvalidOperation("Cannot access a disposed object: " + objectName + "."), objectName_(objectName) {}
    const std::string& ObjectName() const { return objectName_; }

private:
    std::string objectName_;
};

/// The blank-argument error: a text that is empty or white space only.
ArgumentError BlankArgument(const std::string& paramName);

} // namespace Velmora::Search
