/*
 * Gives the text name of a chat mode; a value outside the three modes yields "Count".
 */
#include "chat/ChatEnums.h"

const char* QuestionPostionName(QuestionPostionEnum value) {
  switch (value) {
    case QuestionPostionEnum::chat:
      return "chat";
    case QuestionPostionEnum::content:
      return "content";
    case QuestionPostionEnum::pro:
      return "pro";
    case QuestionPostionEnum::Count:
      break;
  }
  return "Count";
}
