// -*-c++-*-

/*!
  \file standin_field_messages.h
  \brief The messages built from the field's state: the whole-field view
  of the trainer (and of clients below protocol 7), and for a client's
  player its sense_body, fullstate and score.
*/

#ifndef STANDIN_FIELD_MESSAGES_H
#define STANDIN_FIELD_MESSAGES_H

#include "standin_field_state.h"
#include "standin_params.h"

#include <string>

namespace standin {

//! the field's messages, in the formats of the protocol versions
class FieldMessages {
private:
    const FieldState & M_state;
    const ParamSet & M_params;
    const PlayerModels & M_models;

public:
    FieldMessages( const FieldState & state, const ParamSet & params, const PlayerModels & models );

    //! Field::visualMessage
    std::string visual( const char * head, double version ) const;
    //! "(sense_body T ...)" of the player, in the format of its client's version
    std::string senseBody( int index ) const;
    //! "(fullstate T ...)" for the player, in the format of its version; empty below 5
    std::string fullState( int index ) const;
    //! "(score T OUR THEIRS)" for the player
    std::string score( int index ) const;

private:
    //! a client's player's state mark in a fullstate: " t" tackling, " k" kicking
    std::string clientState( const Player & p, int version ) const;
};

} // namespace standin

#endif
