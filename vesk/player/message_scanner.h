// -*-c++-*-

/*!
  \file message_scanner.h
  \brief A bounded reader of the server's parenthesised messages.
*/

#ifndef VESK_PLAYER_MESSAGE_SCANNER_H
#define VESK_PLAYER_MESSAGE_SCANNER_H

#include <cstddef>
#include <string_view>

namespace vesk {

/*!
  \class MessageScanner
  \brief walks through one message text: blanks, parentheses, words and
  numbers, never past the end it was given and without allocating.

  Every reading operation skips blanks first and, when what follows is not
  what it reads, leaves the position where it was and returns false, so
  the readers of the sensor messages can try one form after another.
*/
class MessageScanner {
private:
    const char * M_pos;
    const char * M_end;

public:
    MessageScanner( const char * begin, const char * end )
        : M_pos( begin ),
          M_end( end )
    { }

    explicit MessageScanner( std::string_view text )
        : M_pos( text.data() ),
          M_end( text.data() + text.size() )
    { }

    //! the text not read yet
    std::string_view rest() const { return std::string_view( M_pos, static_cast< std::size_t >( M_end - M_pos ) ); }

    void skipSpace();

    //! whether only blanks are left
    bool atEnd();

    //! the next character after the blanks, '\0' at the end
    char peek();

    //! reads the character c
    bool consume( const char c );

    //! reads c and then the word w, e.g. open( "sense_body" ) for "(sense_body"
    bool open( std::string_view w );

    /*!
      \brief reads a word: characters other than blanks, parentheses and
      double quotes (at least one)
    */
    bool word( std::string_view * w );

    //! reads the word w exactly (a longer word does not match)
    bool literal( std::string_view w );

    //! reads a finite number in the server's notation ("-0", "0.5", "1e-05")
    bool number( double * value );

    //! reads a whole number within the int range
    bool integer( int * value );
    bool integer( long * value );

    //! reads a double-quoted text (its characters without the quotes)
    bool quoted( std::string_view * text );

    /*!
      \brief passes over one item: a word, a quoted text, or a group with
      everything in it up to its matching ')'
      \return false at the end, before a ')', or when a group never closes
    */
    bool skipItem();

    //! passes over items up to and including the ')' that closes the current group
    bool closeGroup();
};

} // namespace vesk

#endif
