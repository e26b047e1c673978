// -*-c++-*-

/*!
  \file standin_player_port.cpp
  \brief The player port of the stand-in server: clients register there
  as players with "(init TEAM (version V) [(goalie)])" and get a port of
  their own, the way rcssserver answers them; their commands are read as
  its command grammar reads them, and after each step they get their
  sense_body, their fullstate (when fullstate_l / fullstate_r is on) and,
  in synchronous mode, "(think)".
*/

#include "standin_net.h"
#include "standin_pitch.h"
#include "standin_server.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace standin {

using namespace net;
using pitch::starts_with;

namespace {

/*!
  The words of a player's message as rcssserver's lexer cuts them:
  parentheses, numbers (integers, decimals, exponents), words of letters,
  digits, '-' and '_', quoted texts, the whole of "(say TEXT)", and
  anything else as a fault. Of two readings the longer wins, and a number
  wins over a word of the same length.
*/
class Lexer {
public:
    enum Kind { LP, RP, NUMBER, WORD, QUOTED, SAY, END, BAD };

    struct Token {
        Kind kind = END;
        std::string text;
        double value = 0.0;
    };

private:
    const std::string & M_text;
    std::size_t M_pos = 0;

    static bool sayChar( const char c )
      {
          return std::isalnum( static_cast< unsigned char >( c ) ) || std::strchr( "().+-*/?<>_ ", c );
      }
    static bool wordChar( const char c )
      {
          return std::isalnum( static_cast< unsigned char >( c ) ) || c == '-' || c == '_';
      }
    static bool digit( const char c ) { return c >= '0' && c <= '9'; }

    //! the length of the number at i: [+-]?digits, [+-]?digits?.digits, either with e[+-]?digits
    std::size_t numberLength( std::size_t i ) const
      {
          const std::string & s = M_text;
          const std::size_t start = i;
          if ( i < s.size() && ( s[i] == '+' || s[i] == '-' ) ) ++i;
          std::size_t digits = 0;
          while ( i < s.size() && digit( s[i] ) ) { ++i; ++digits; }
          if ( i + 1 < s.size() && s[i] == '.' && digit( s[i + 1] ) )
          {
              ++i;
              while ( i < s.size() && digit( s[i] ) ) ++i;
          }
          else if ( digits == 0 )
          {
              return 0;
          }
          if ( i < s.size() && ( s[i] == 'e' || s[i] == 'E' ) )
          {
              std::size_t j = i + 1;
              if ( j < s.size() && ( s[j] == '+' || s[j] == '-' ) ) ++j;
              if ( j < s.size() && digit( s[j] ) )
              {
                  while ( j < s.size() && digit( s[j] ) ) ++j;
                  i = j;
              }
          }
          return i - start;
      }

public:
    explicit Lexer( const std::string & text )
        : M_text( text )
      { }

    Token next()
      {
          const std::string & s = M_text;
          Token t;
          while ( M_pos < s.size() && ( s[M_pos] == ' ' || s[M_pos] == '\t' || s[M_pos] == '\n' ) ) ++M_pos;
          if ( M_pos >= s.size() ) return t;
          const char c = s[M_pos];
          if ( c == '(' )
          {
              if ( s.compare( M_pos, 5, "(say " ) == 0 )
              {
                  // "(say TEXT)": the longest run of say characters that ends in ')'
                  std::size_t end = M_pos + 5;
                  while ( end < s.size() && sayChar( s[end] ) ) ++end;
                  const std::size_t close = s.rfind( ')', end - 1 );
                  if ( close != std::string::npos && close > M_pos + 5 )
                  {
                      t.kind = SAY;
                      t.text = s.substr( M_pos + 5, close - M_pos - 5 );
                      M_pos = close + 1;
                      return t;
                  }
              }
              t.kind = LP;
              ++M_pos;
              return t;
          }
          if ( c == ')' )
          {
              t.kind = RP;
              ++M_pos;
              return t;
          }
          if ( c == '"' )
          {
              std::size_t end = M_pos + 1;
              while ( end < s.size() && sayChar( s[end] ) ) ++end;
              if ( end < s.size() && s[end] == '"' && end > M_pos + 1 )
              {
                  t.kind = QUOTED;
                  t.text = s.substr( M_pos + 1, end - M_pos - 1 );
                  M_pos = end + 1;
                  return t;
              }
              t.kind = BAD;
              return t;
          }
          const std::size_t number = numberLength( M_pos );
          std::size_t word = 0;
          while ( M_pos + word < s.size() && wordChar( s[M_pos + word] ) ) ++word;
          if ( number > 0 && number >= word )
          {
              t.kind = NUMBER;
              t.text = s.substr( M_pos, number );
              t.value = std::strtod( t.text.c_str(), nullptr );
              M_pos += number;
              // a number beyond the range of a double is no number to act on
              if ( ! std::isfinite( t.value ) ) t.kind = BAD;
              return t;
          }
          if ( word > 0 )
          {
              t.kind = WORD;
              t.text = s.substr( M_pos, word );
              M_pos += word;
              return t;
          }
          t.kind = BAD;
          return t;
      }
};

//! one command of a player, as the grammar reads it
struct Command {
    std::string name;
    std::vector< double > numbers;
    std::string word;            //!< the say text, view width, team, on/off, ...
    std::string word2;           //!< view quality, ear mode, ...
    std::vector< char > legs;    //!< a dash of legs: 'l' or 'r' for each leg given
    bool on = true;
    bool integer = false;        //!< the numbers were all whole (compression, clang, attentionto)
};

bool
is_integer( const Lexer::Token & t )
{
    return t.kind == Lexer::NUMBER && t.text.find_first_of( ".eE" ) == std::string::npos;
}

/*!
  \brief reads the next command; false at a fault of the grammar
  \param end set when the message has no more commands
*/
bool
read_command( Lexer & lex, Command * cmd, bool * end )
{
    *cmd = Command();
    *end = false;
    Lexer::Token t = lex.next();
    if ( t.kind == Lexer::END )
    {
        *end = true;
        return true;
    }
    if ( t.kind == Lexer::SAY )
    {
        cmd->name = "say";
        cmd->word = t.text;
        return true;
    }
    if ( t.kind != Lexer::LP ) return false;
    const Lexer::Token kw = lex.next();
    if ( kw.kind != Lexer::WORD ) return false;
    cmd->name = kw.text;
    const std::string & k = kw.text;

    auto numbers = [&]( const std::size_t n ) {
        for ( std::size_t i = 0; i < n; ++i )
        {
            const Lexer::Token v = lex.next();
            if ( v.kind != Lexer::NUMBER ) return false;
            cmd->numbers.push_back( v.value );
        }
        return true;
    };
    auto close = [&]() { return lex.next().kind == Lexer::RP; };

    if ( k == "turn" || k == "turn_neck" || k == "catch" ) return numbers( 1 ) && close();
    if ( k == "kick" || k == "long_kick" || k == "move" || k == "change_focus" ) return numbers( 2 ) && close();
    if ( k == "sense_body" || k == "score" || k == "bye" || k == "done" || k == "synch_see"
         || k == "gaussian_see" )
    {
        return close();
    }
    if ( k == "dash" )
    {
        Lexer::Token v = lex.next();
        if ( v.kind == Lexer::NUMBER )
        {
            cmd->numbers.push_back( v.value );
            v = lex.next();
            if ( v.kind == Lexer::RP ) return true;
            if ( v.kind != Lexer::NUMBER ) return false;
            cmd->numbers.push_back( v.value );
            return close();
        }
        // legs: "(dash (l POWER DIR) (r POWER DIR))", either or both, once each
        while ( v.kind == Lexer::LP && cmd->legs.size() < 2 )
        {
            const Lexer::Token leg = lex.next();
            char side = 0;
            if ( leg.kind == Lexer::WORD && ( leg.text == "l" || leg.text == "left" ) ) side = 'l';
            if ( leg.kind == Lexer::WORD && ( leg.text == "r" || leg.text == "right" ) ) side = 'r';
            if ( ! side || std::find( cmd->legs.begin(), cmd->legs.end(), side ) != cmd->legs.end() ) return false;
            if ( ! numbers( 2 ) || ! close() ) return false;
            cmd->legs.push_back( side );
            v = lex.next();
        }
        return ! cmd->legs.empty() && v.kind == Lexer::RP;
    }
    if ( k == "say" )
    {
        const Lexer::Token v = lex.next();
        if ( v.kind != Lexer::WORD && v.kind != Lexer::QUOTED ) return false;
        cmd->word = v.text;
        return close();
    }
    if ( k == "change_view" )
    {
        const Lexer::Token w = lex.next();
        if ( w.kind != Lexer::WORD || ( w.text != "narrow" && w.text != "normal" && w.text != "wide" ) ) return false;
        cmd->word = w.text;
        const Lexer::Token q = lex.next();
        if ( q.kind == Lexer::RP ) return true;
        if ( q.kind != Lexer::WORD || ( q.text != "low" && q.text != "high" ) ) return false;
        cmd->word2 = q.text;
        return close();
    }
    if ( k == "compression" )
    {
        const Lexer::Token v = lex.next();
        if ( ! is_integer( v ) ) return false;
        cmd->numbers.push_back( v.value );
        return close();
    }
    if ( k == "pointto" )
    {
        const Lexer::Token v = lex.next();
        if ( v.kind == Lexer::WORD && v.text == "off" )
        {
            cmd->on = false;
            return close();
        }
        if ( v.kind != Lexer::NUMBER ) return false;
        cmd->numbers.push_back( v.value );
        return numbers( 1 ) && close();
    }
    if ( k == "attentionto" )
    {
        const Lexer::Token v = lex.next();
        if ( v.kind == Lexer::WORD && v.text == "off" )
        {
            cmd->on = false;
            return close();
        }
        if ( v.kind != Lexer::WORD && v.kind != Lexer::QUOTED ) return false;
        cmd->word = v.text;
        const Lexer::Token u = lex.next();
        if ( ! is_integer( u ) ) return false;
        cmd->numbers.push_back( u.value );
        return close();
    }
    if ( k == "tackle" )
    {
        if ( ! numbers( 1 ) ) return false;
        const Lexer::Token v = lex.next();
        if ( v.kind == Lexer::RP ) return true;
        if ( v.kind != Lexer::WORD ) return false;
        if ( v.text == "on" || v.text == "true" ) cmd->word = "on";
        else if ( v.text == "off" || v.text == "false" ) cmd->word = "off";
        else return false;
        return close();
    }
    if ( k == "clang" )
    {
        if ( lex.next().kind != Lexer::LP ) return false;
        const Lexer::Token ver = lex.next();
        if ( ver.kind != Lexer::WORD || ver.text != "ver" ) return false;
        const Lexer::Token lo = lex.next();
        const Lexer::Token hi = lex.next();
        if ( ! is_integer( lo ) || ! is_integer( hi ) ) return false;
        cmd->numbers = { lo.value, hi.value };
        return close() && close();
    }
    if ( k == "ear" )
    {
        // "(ear (on|off [TEAM] [partial|complete]))"
        if ( lex.next().kind != Lexer::LP ) return false;
        const Lexer::Token onoff = lex.next();
        if ( onoff.kind != Lexer::WORD || ( onoff.text != "on" && onoff.text != "off" ) ) return false;
        cmd->on = onoff.text == "on";
        Lexer::Token v = lex.next();
        auto is_mode = []( const Lexer::Token & x ) {
            return x.kind == Lexer::WORD
                && ( x.text == "partial" || x.text == "p" || x.text == "complete" || x.text == "c" );
        };
        if ( ( v.kind == Lexer::WORD || v.kind == Lexer::QUOTED ) && ! is_mode( v ) )
        {
            cmd->word = v.text;
            v = lex.next();
        }
        if ( is_mode( v ) )
        {
            cmd->word2 = v.text;
            v = lex.next();
        }
        return v.kind == Lexer::RP && close();
    }
    return false;
}

//! a number of a command as an int, kept in range
int
whole( const double v )
{
    return static_cast< int >( std::max( -2147483647.0, std::min( 2147483647.0, v ) ) );
}

}

void
Server::sendClient( const Client & client,
                    const std::string & text )
{
    sendRaw( client.fd, client.addr, text + '\0' );
}

void
Server::handlePlayerPort( const char * data,
                          std::size_t size,
                          const sockaddr_in & from )
{
    if ( size == 0 ) return;
    for ( std::size_t c = 0; c < M_clients.size(); ++c )
    {
        if ( ! same_peer( M_clients[c].addr, from ) ) continue;
        // a registered client: from protocol 8 on only its own port takes commands
        if ( M_clients[c].version >= 8.0 )
        {
            sendClient( M_clients[c], "(error only_init_allowed_on_init_port)" );
        }
        else
        {
            handleClient( c, data, size, from );
        }
        return;
    }

    // the message ends at its first NUL; a final newline is cut off
    if ( data[size - 1] == '\n' ) --size;
    const std::string text( data, strnlen( data, size ) );
    auto refuse = [&]( const char * error ) { sendRaw( M_player_fd, from, std::string( error ) + '\0' ); };

    if ( starts_with( text, "(reconnect " ) )
    {
        // players come back with a new init here
        refuse( M_field.mode() == "play_on" ? "(error cannot_reconnect_while_playon)"
                                            : "(error no_such_team_or_player)" );
        return;
    }
    if ( ! starts_with( text, "(init " ) )
    {
        refuse( "(error unknown_command)" );
        return;
    }

    // "(init TEAM [(version V)] [(goalie)])", read as the real server reads it
    char team[16] = { 0 };
    double version = 3.0;
    bool goalie = false;
    int n_read = 0;
    const char * msg = text.c_str();
    // (the set is the real server's: "+-_" is the range from '+' to '_')
    if ( std::sscanf( msg, " ( init %15[+-_a-zA-Z0-9] %n ", team, &n_read ) != 1 || n_read == 0 )
    {
        refuse( "(error illegal_teamname)" );
        return;
    }
    msg += n_read;
    if ( *msg != '(' && *msg != ')' && ! std::isspace( static_cast< unsigned char >( *msg ) ) )
    {
        refuse( "(error illegal_teamname_or_too_long_teamname)" );
        return;
    }
    while ( *msg != '\0' && *msg != '(' ) ++msg;
    while ( *msg != '\0' && *msg != ')' )
    {
        if ( std::strncmp( msg, "(version ", 9 ) == 0 )
        {
            n_read = 0;
            if ( std::sscanf( msg, " ( version %lf ) %n ", &version, &n_read ) != 1 || n_read == 0 )
            {
                refuse( "(error illegal_command_form)" );
                return;
            }
            msg += n_read;
        }
        else if ( std::strncmp( msg, "(goalie)", 8 ) == 0 )
        {
            goalie = true;
            msg += 8;
        }
        else
        {
            refuse( "(error illegal_command_form)" );
            return;
        }
        if ( *msg != '(' && *msg != ')' && ! std::isspace( static_cast< unsigned char >( *msg ) ) )
        {
            refuse( "(error illegal_command_form)" );
            return;
        }
        while ( *msg != '\0' && std::isspace( static_cast< unsigned char >( *msg ) ) ) ++msg;
    }
    registerClient( from, team, version, goalie );
}

void
Server::registerClient( const sockaddr_in & from,
                        const std::string & team,
                        const double version,
                        const bool goalie )
{
    auto refuse = [&]( const char * error ) { sendRaw( M_player_fd, from, std::string( error ) + '\0' ); };
    // the team takes its side first, as on the real server, even when its
    // player is refused then
    const std::string left_before = M_field.config().left_name;
    const std::string right_before = M_field.config().right_name;
    const char side = M_field.claimSide( team );
    if ( M_field.config().left_name != left_before || M_field.config().right_name != right_before )
    {
        M_game_log.teams( M_field );
    }
    if ( ! side )
    {
        refuse( "(error no_more_team)" );
        return;
    }
    // the real server speaks the protocols 1 to 19
    int index = -1;
    if ( ! std::isfinite( version ) || version < 1.0 || version >= 20.0
         || M_field.joinClient( side, goalie, version, &index ) != Field::JOIN_OK )
    {
        refuse( "(error no_more_player_or_goalie_or_illegal_client_version)" );
        return;
    }

    Client client;
    client.fd = open_socket( M_bind_addr, 0 );
    if ( client.fd < 0 )
    {
        M_field.leaveClient( index );
        refuse( "(error connection_failed)" );
        return;
    }
    client.addr = from;
    client.version = version;
    client.index = index;
    M_clients.push_back( client );

    const Player & p = M_field.players()[index];
    std::cout << "standin: player registered from " << address_text( from ) << " team " << team
              << " side " << p.side << " unum " << p.unum << ( p.goalie ? " goalie" : "" )
              << " version " << formatNumber( version ) << " port " << local_port( client.fd ) << std::endl;

    sendClient( client, std::string( "(init " ) + p.side + ' ' + std::to_string( p.unum ) + ' '
                + M_field.mode() + ')' );
    if ( version >= 7.0 )
    {
        sendClient( client, M_params.serverParamMessage( version ) );
        sendClient( client, M_params.playerParamMessage( version ) );
        for ( const PlayerTypeValues & t : M_params.types() )
        {
            sendClient( client, M_params.playerTypeMessage( t, version ) );
        }
        // the substitutions so far: the teammates' types, the opponents' numbers
        for ( const Player & q : M_field.players() )
        {
            if ( q.type == 0 ) continue;
            sendClient( client, q.side == p.side
                        ? "(change_player_type " + std::to_string( q.unum ) + ' ' + std::to_string( q.type ) + ')'
                        : "(change_player_type " + std::to_string( q.unum ) + ')' );
        }
    }
    // from protocol 18 a player sees in step with the simulation
    if ( version >= 18.0 ) sendClient( client, "(ok synch_see)" );
}

void
Server::removeClient( const std::size_t c )
{
    const Client client = M_clients[c];
    const Player & p = M_field.players()[client.index];
    std::cout << "standin: player left at cycle " << M_field.cycle() << " side " << p.side
              << " unum " << p.unum << std::endl;
    M_field.leaveClient( client.index );
    ::close( client.fd );
    M_clients.erase( M_clients.begin() + static_cast< long >( c ) );
    // the step waited for this one's "(done)" too
    if ( client.waiting_done ) doneArrived();
}

void
Server::handleClient( const std::size_t c,
                      const char * data,
                      const std::size_t size,
                      const sockaddr_in & from )
{
    if ( ! same_peer( M_clients[c].addr, from ) )
    {
        // a client's port answers only its own client
        if ( M_client_ignored++ < 10 )
        {
            std::cerr << "standin: ignored a datagram from " << address_text( from ) << std::endl;
        }
        return;
    }
    if ( size == 0 ) return;
    if ( data[size - 1] != '\0' && M_clients[c].version >= 8.0 )
    {
        sendClient( M_clients[c], "(warning message_not_null_terminated)" );
    }
    dispatchClient( c, std::string( data, strnlen( data, size ) ) );
}

void
Server::afterClientCommand( const Field::Said & said )
{
    if ( said.empty() ) return;
    M_game_log.referee( said );
    announce( said );
}

void
Server::dispatchClient( const std::size_t c,
                        const std::string & text )
{
    Lexer lex( text );
    Command cmd;
    bool end = false;
    int count = 0;
    for ( ;; )
    {
        if ( ! read_command( lex, &cmd, &end ) || ( end && count == 0 ) )
        {
            sendClient( M_clients[c], "(error illegal_command_form)" );
            return;
        }
        if ( end ) return;
        ++count;

        Client & client = M_clients[c];
        const int i = client.index;
        const std::vector< double > & n = cmd.numbers;
        const std::string & k = cmd.name;
        Field::Said said;
        if ( k == "dash" )
        {
            if ( cmd.legs.empty() )
            {
                M_field.clientDash( i, n[0], n.size() > 1 ? n[1] : 0.0 );
            }
            else
            {
                for ( std::size_t l = 0; l < cmd.legs.size(); ++l )
                {
                    M_field.clientDashLeg( i, cmd.legs[l], n[2 * l], n[2 * l + 1] );
                }
            }
        }
        else if ( k == "turn" ) M_field.clientTurn( i, n[0] );
        else if ( k == "turn_neck" ) M_field.clientTurnNeck( i, n[0] );
        else if ( k == "change_focus" ) M_field.clientChangeFocus( i, n[0], n[1] );
        else if ( k == "kick" ) M_field.clientKick( i, n[0], n[1], said );
        else if ( k == "long_kick" ) { } // switched off on the real server
        else if ( k == "catch" ) M_field.clientCatch( i, n[0], said );
        else if ( k == "tackle" ) M_field.clientTackle( i, n[0], cmd.word == "on", said );
        else if ( k == "move" )
        {
            const std::string reply = M_field.clientMove( i, n[0], n[1] );
            if ( ! reply.empty() ) sendClient( client, reply );
        }
        else if ( k == "say" ) M_field.clientSay( i, cmd.word );
        else if ( k == "sense_body" ) sendClient( client, M_field.senseBodyMessage( i ) );
        else if ( k == "score" ) sendClient( client, M_field.scoreMessage( i ) );
        else if ( k == "change_view" )
        {
            const int width = cmd.word == "narrow" ? 0 : cmd.word == "wide" ? 2 : 1;
            const int quality = cmd.word2.empty() ? -1 : cmd.word2 == "high" ? 1 : 0;
            M_field.clientChangeView( i, width, quality );
        }
        else if ( k == "compression" ) sendClient( client, "(warning compression_unsupported)" );
        else if ( k == "pointto" ) M_field.clientPointTo( i, cmd.on, cmd.on ? n[0] : 0.0, cmd.on ? n[1] : 0.0 );
        else if ( k == "attentionto" )
        {
            const std::string & w = cmd.word;
            const char side = w == "our" ? 'o' : w == "opp" ? 'p'
                : ( w == "l" || w == "left" ) ? 'l' : ( w == "r" || w == "right" ) ? 'r' : 0;
            M_field.clientAttentionTo( i, cmd.on, side, w, cmd.on ? whole( n[0] ) : 0 );
        }
        else if ( k == "clang" )
        {
            sendClient( client, "(ok clang (ver " + std::to_string( whole( n[0] ) ) + ' '
                        + std::to_string( whole( n[1] ) ) + "))" );
        }
        else if ( k == "ear" )
        {
            const std::string & w = cmd.word;
            if ( ! w.empty() && w != "our" && w != "opp" && w != "l" && w != "left" && w != "r" && w != "right"
                 && w != M_field.config().left_name && w != M_field.config().right_name )
            {
                sendClient( client, "(error no team with name " + w + ')' );
            }
        }
        else if ( k == "synch_see" )
        {
            M_field.clientSynchSee( i );
            sendClient( client, "(ok synch_see)" );
        }
        else if ( k == "gaussian_see" ) sendClient( client, "(ok gaussian_see)" );
        else if ( k == "done" )
        {
            if ( client.waiting_done )
            {
                client.waiting_done = false;
                doneArrived();
            }
        }
        else if ( k == "bye" )
        {
            removeClient( c );
            return;
        }
        else
        {
            // a command of the grammar that moves nothing here
        }
        afterClientCommand( said );
    }
}

void
Server::announceClients( const Field::Said & said )
{
    for ( const Announcement & a : said )
    {
        for ( const Client & c : M_clients )
        {
            sendClient( c, "(hear " + std::to_string( a.cycle ) + " referee " + a.text + ')' );
        }
    }
}

void
Server::tellClients( const std::string & text,
                     const char side,
                     const std::string & other_text )
{
    // a substitution, told from protocol 7
    for ( const Client & c : M_clients )
    {
        if ( c.version < 7.0 ) continue;
        sendClient( c, M_field.players()[c.index].side == side ? text : other_text );
    }
}

void
Server::trainerSaid( const std::string & message )
{
    // as the real server: below protocol 7 at once from the referee, in
    // 7 at once from the coach, quoted, and from 8 on after the next step,
    // behind its sense_body
    const std::string cycle = std::to_string( M_field.cycle() );
    for ( Client & c : M_clients )
    {
        if ( c.version < 7.0 ) sendClient( c, "(hear " + cycle + " referee " + message + ')' );
        else if ( c.version < 8.0 ) sendClient( c, "(hear " + cycle + " coach \"" + message + "\")" );
        else if ( c.heard.size() < 64 ) c.heard.push_back( message );
    }
}

void
Server::sendClientsStep()
{
    if ( M_clients.empty() ) return;
    const bool full_l = M_params.server().number( "fullstate_l", 0.0 ) != 0.0;
    const bool full_r = M_params.server().number( "fullstate_r", 0.0 ) != 0.0;
    for ( Client & c : M_clients )
    {
        sendClient( c, M_field.senseBodyMessage( c.index ) );
        const char side = M_field.players()[c.index].side;
        if ( side == 'l' ? full_l : full_r )
        {
            const std::string full = M_field.fullStateMessage( c.index );
            if ( ! full.empty() ) sendClient( c, full );
        }
        for ( const std::string & h : c.heard )
        {
            sendClient( c, "(hear " + std::to_string( M_field.cycle() ) + " coach \"" + h + "\")" );
        }
        c.heard.clear();
    }
    M_field.clearCollisionFlags();
    if ( M_opt.sync && ! M_field.gameOver() )
    {
        for ( Client & c : M_clients )
        {
            sendClient( c, "(think)" );
            c.waiting_done = true;
        }
        M_think_deadline = Clock::now() + std::chrono::milliseconds( std::max( 1, M_opt.think_timeout_ms ) );
    }
}

}
