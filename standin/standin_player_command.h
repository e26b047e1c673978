// -*-c++-*-

/*!
  \file standin_player_command.h
  \brief The commands of a player's message, read as rcssserver's lexer
  and command grammar read them.
*/

#ifndef STANDIN_PLAYER_COMMAND_H
#define STANDIN_PLAYER_COMMAND_H

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

//! one command of a player, as the grammar reads it
struct PlayerCommand {
    std::string name;
    std::vector< double > numbers;
    std::string word;         //!< the say text, view width, team, on/off, ...
    std::string word2;        //!< view quality, ear mode, ...
    std::vector< char > legs; //!< a dash of legs: 'l' or 'r' for each leg given
    bool on = true;
    bool integer = false; //!< the numbers were all whole (compression, clang, attentionto)
};

/*!
  \brief Reads the commands of a player's message one by one. The words
  are cut as rcssserver's lexer cuts them: parentheses, numbers
  (integers, decimals, exponents), words of letters, digits, '-' and '_',
  quoted texts, the whole of "(say TEXT)", and anything else as a fault.
  Of two readings the longer wins, and a number wins over a word of the
  same length.
*/
class PlayerCommandReader {
private:
    enum Kind { LP, RP, NUMBER, WORD, QUOTED, SAY, END, BAD };

    struct Token {
        Kind kind = END;
        std::string text;
        double value = 0.0;
    };

    const std::string & M_text;
    std::size_t M_pos = 0;

public:
    //! the text must outlive the reader
    explicit PlayerCommandReader( const std::string & text );

    /*!
      \brief reads the next command; false at a fault of the grammar
      \param end set when the message has no more commands
    */
    bool next( PlayerCommand * cmd, bool * end );

private:
    static bool sayChar( char c );
    static bool wordChar( char c );
    static bool digit( char c );
    static bool isInteger( const Token & t );
    //! the length of the number at i: [+-]?digits, [+-]?digits?.digits, either with e[+-]?digits
    std::size_t numberLength( std::size_t i ) const;
    //! the next word of the message
    Token token();
};

} // namespace standin

#endif
