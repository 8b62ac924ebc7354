// The failure family: every failure carries the text shown to the user. It
// lives at the bottom so that the store raises it without depending on the
// window layer.
#pragma once

#include <exception>
#include <string>
#include <utility>

// A failure that carries the text shown to the user.
class CException : public std::exception {
 public:
  explicit CException(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }
  const std::string& Message() const noexcept { return m_message; }

 private:
  std::string m_message;
};

// A failure of a workbook connection or statement.
class CDBException : public CException {
 public:
  using CException::CException;
};

// Memory exhausted while working on a workbook.
class CMemoryException : public CException {
 public:
  CMemoryException() : CException("内存不足。") {}
};
