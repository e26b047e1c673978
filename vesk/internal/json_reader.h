// -*-c++-*-

/*!
  \file json_reader.h
  \brief Reading the JSON lines of the library's files: a scanner that
  reads one line piece by piece (for readers that judge each field as it
  comes), and a whole value read with it.  Not installed: no public
  header includes it.
*/

#ifndef VESK_INTERNAL_JSON_READER_H
#define VESK_INTERNAL_JSON_READER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {
namespace internal {

/*!
  \class JsonScanner
  \brief a cursor over one line of JSON.  Blanks are spaces, tabs and
  carriage returns; every step skips those before it.  A string may hold
  any character but a quote or a backslash as it is, and the escapes of
  JSON (a \\u escape as UTF-8, each half of a surrogate pair on its own).
  A bare token (a number, true, false, null) runs to the next blank, ',',
  '}' or ']': the caller says what it may be.
*/
class JsonScanner {
private:
    const std::string & M_text;
    std::size_t M_pos = 0;

public:
    //! \param text the line, not owned: it must outlive the scanner
    explicit JsonScanner( const std::string & text )
        : M_text( text )
    { }

    void skipSpace();

    //! nothing but blanks after what was read
    bool atEnd();

    //! whether c comes next (after blanks); it is taken when it does
    bool expect( char c );

    //! whether c comes next (after blanks); it is not taken
    bool sees( char c );

    //! a string; false (out holding what was read) when none comes, or it is bad or not closed
    bool string( std::string & out );

    //! a bare token, empty when none comes; a view into the line
    std::string_view token();
};

/*!
  \struct JsonValue
  \brief a JSON value of the small kinds the library's files hold
*/
struct JsonValue {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector< JsonValue > items;
    std::vector< std::pair< std::string, JsonValue > > members;

    //! the first member of that name, or nullptr
    const JsonValue * member( const char * name ) const;
};

/*!
  \brief reads a line as one value, strictly: nothing but blanks after
  it, a number only as finite JSON-like text that std::from_chars reads
  whole (no '+', no nan or inf), no trailing commas, at most max_depth
  levels of arrays and objects inside the outermost one
  \return false when the line is not such a value
*/
bool readJsonValue( const std::string & line, JsonValue * value, int max_depth );

} // namespace internal
} // namespace vesk

#endif
