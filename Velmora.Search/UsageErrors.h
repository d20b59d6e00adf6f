#pragma once

#include "Velmora.Core/Cancellation.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// The general errors of the search library: misuse of its programming interface (a wrong argument, an
// operation in the wrong state), stopped work and a missing file. They are not index errors.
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

/// An operation on an object that was already disposed, or work that its disposal stopped; in the
/// latter case the failure that ended the work is the inner error.
class ObjectDisposed : public InvalidOperation {
public:
    explicit ObjectDisposed(const std::string& objectName)
        : InvalidOperation("Cannot access a disposed object: " + objectName + "."), objectName_(objectName) {}
    ObjectDisposed(const std::string& objectName, const std::string& message, std::exception_ptr inner)
        : InvalidOperation(message), objectName_(objectName), inner_(std::move(inner)) {}
    const std::string& ObjectName() const { return objectName_; }
    const std::exception_ptr& Inner() const { return inner_; }

private:
    std::string objectName_;
    std::exception_ptr inner_;
};

/// Work that its stop token ended. Without a message of its own it says what every stopped operation
/// of the program says; the failure that the stop caused (an interrupted statement) is the inner error.
class OperationCanceled : public Core::OperationCanceled {
public:
    OperationCanceled() = default;
    OperationCanceled(const std::string& message, std::exception_ptr inner)
        : Core::OperationCanceled(message), inner_(std::move(inner)) {}
    const std::exception_ptr& Inner() const { return inner_; }

private:
    std::exception_ptr inner_;
};

/// A file that should exist does not; names the file.
class FileNotFound : public std::runtime_error {
public:
    FileNotFound(const std::string& message, std::string fileName)
        : std::runtime_error(message), fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

/// The blank-argument error: a text that is empty or white space only.
ArgumentError BlankArgument(const std::string& paramName);

/// A name, key or tag given as text: throws ArgumentError for paramName when it is no UTF-8 or blank.
void RequireText(std::string_view text, const std::string& paramName);

/// A file path is bytes on Linux and need not be UTF-8: throws the blank-argument error only when it is
/// empty or white space.
void RequireFilePath(std::string_view path, const std::string& paramName);

} // namespace Velmora::Search
