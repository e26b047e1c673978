// -*-c++-*-

/*!
  \file soccer_agent.h
  \brief The abstract agent driven by BasicClient.
*/

#ifndef VESK_CLIENT_SOCCER_AGENT_H
#define VESK_CLIENT_SOCCER_AGENT_H

namespace vesk {

class BasicClient;
class CmdLineParser;

/*!
  \class SoccerAgent
  \brief initialised from the command line, then started, fed with readable
  moments and time-outs, and told when the loop ends.
*/
class SoccerAgent {
protected:
    BasicClient * M_client; //!< not owned; null until init()

public:
    SoccerAgent()
        : M_client( nullptr )
    { }

    virtual ~SoccerAgent() = default;

    SoccerAgent( const SoccerAgent & ) = delete;
    SoccerAgent & operator=( const SoccerAgent & ) = delete;

    /*!
      \brief attaches the client and parses the command line.
      \return false when the program must stop (help was printed)
     */
    bool init( BasicClient * client, int argc, const char * const * argv );

    BasicClient * client() { return M_client; }

protected:
    virtual bool initImpl( CmdLineParser & cmd_parser ) = 0;

public:
    virtual bool handleStart() = 0;
    virtual void handleMessage() = 0;
    //! \param timeout_count consecutive time-outs, \param waited_msec milliseconds over them
    virtual void handleTimeout( const int timeout_count, const int waited_msec ) = 0;
    virtual void handleExit() = 0;
};

} // namespace vesk

#endif
