// Expression and statement parser. Every syntax error ends the parse at once
// with the line of the token at which it stopped.
#include "runtime/script/script_parser.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace torvex {

namespace {

// Two-operand levels from `??` (0) down to `* / %` (10).
constexpr int kBinaryLevelCount = 11;

// The level of a two-operand operator text; -1 for any other text.
int BinaryLevelOf(std::string_view text) {
  static constexpr std::pair<std::string_view, int> kLevels[] = {
      {"??", 0}, {"||", 1}, {"&&", 2}, {"|", 3},   {"^", 4},   {"&", 5},  {"==", 6},
      {"!=", 6}, {"<", 7},  {">", 7},  {"<=", 7},  {">=", 7},  {"<<", 8}, {">>", 8},
      {">>>", 8}, {"+", 9}, {"-", 9},  {"*", 10},  {"/", 10},  {"%", 10},
  };
  if (text.empty()) return -1;
  for (const auto& [op, level] : kLevels) {
    if (op[0] == text[0] && op == text) return level;
  }
  return -1;
}

constexpr const char* kCompoundOperators[] = {"+=", "-=", "*=", "/=", "%=", "&=",
                                              "|=", "^=", "<<=", ">>=", "**="};

// Whether evaluating the expression may write a variable of the current frame
// (assignments, increments and the in-place array methods do; calls of
// functions write their own frames only). Deep trees answer yes.
bool MayWriteVariables(const ExprPtr& e, int depth) {
  if (!e) return false;
  if (depth > 48) return true;
  switch (e->kind) {
    case ExprKind::Ident:
    case ExprKind::Literal:
      return false;
    case ExprKind::Assign:
      return true;
    case ExprKind::Unary:
      if (e->op == ScriptOp::PreInc || e->op == ScriptOp::PreDec || e->op == ScriptOp::PostInc ||
          e->op == ScriptOp::PostDec) {
        return true;
      }
      return MayWriteVariables(e->left, depth + 1);
    case ExprKind::Call:
      if (e->left && e->left->kind == ExprKind::Member && e->left->left &&
          e->left->left->kind == ExprKind::Ident) {
        return true;
      }
      break;
    default:
      break;
  }
  if (MayWriteVariables(e->left, depth + 1) || MayWriteVariables(e->right, depth + 1)) return true;
  for (const ExprPtr& item : e->list) {
    if (MayWriteVariables(item, depth + 1)) return true;
  }
  for (const auto& prop : e->props) {
    if (MayWriteVariables(prop.second, depth + 1)) return true;
  }
  return false;
}

// `x = x + v` (or `x += v`) whose v cannot change x may append to x in place.
void MarkAppendInPlace(const ExprPtr& assign) {
  const ExprPtr& target = assign->left;
  const ExprPtr& value = assign->right;
  if (!target || target->kind != ExprKind::Ident || !value || value->kind != ExprKind::BinOp ||
      value->op != ScriptOp::Add || !value->left || value->left->kind != ExprKind::Ident ||
      value->left->text != target->text) {
    return;
  }
  assign->appendInPlace = !MayWriteVariables(value->right, 0);
}

}  // namespace

class ScriptParser::DepthGuard {
 public:
  explicit DepthGuard(ScriptParser* parser) : m_parser(parser) {
    if (++m_parser->m_depth > kMaxParseDepth || StackPast(m_parser->m_stack_limit)) {
      --m_parser->m_depth;
      m_parser->Fail("Nesting too deep");
    }
  }
  ~DepthGuard() { --m_parser->m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  ScriptParser* m_parser;
};

ScriptParser::ScriptParser(const std::string& text, int start_depth)
    : m_lexer(text), m_depth(start_depth), m_stack_limit(ScriptStackLimit()) {
  m_current = m_lexer.NextToken();
}

void ScriptParser::Advance() { m_current = m_lexer.NextToken(); }

bool ScriptParser::IsOperator(const char* text) const {
  // Operator texts are never empty; the first byte rejects most quickly.
  return m_current.kind == TokenKind::Operator && m_current.text[0] == text[0] && m_current.text == text;
}

bool ScriptParser::MatchOperator(const char* text) {
  if (!IsOperator(text)) return false;
  m_last_line = m_current.line;
  Advance();
  return true;
}

bool ScriptParser::MatchKeyword(const char* word) {
  if (m_current.kind != TokenKind::Keyword || m_current.text != word) return false;
  m_last_line = m_current.line;
  Advance();
  return true;
}

void ScriptParser::Expect(const char* text) {
  if (!MatchOperator(text)) Fail(std::string("Expected '") + text + "'");
}

void ScriptParser::Fail(const std::string& message) const {
  throw ScriptParseError("[Line " + std::to_string(m_current.line) + "] Parse error: " + message);
}

void ScriptParser::SkipSemicolon() {
  if (IsOperator(";")) Advance();
}

// program := statement*
bool ScriptParser::ParseProgram(StmtList* list, std::string* error) {
  try {
    while (m_current.kind != TokenKind::End) list->push_back(ParseStatement());
    CompileScriptTree(*list);
  } catch (const ScriptParseError& e) {
    *error = e.what();
    return false;
  }
  return true;
}

// expression := conditional (('=' | compound-op) expression)?
ExprPtr ScriptParser::ParseExpression() {
  DepthGuard guard(this);
  ExprPtr target = ParseConditional();
  if (IsOperator("=")) {
    const std::int64_t line = m_current.line;
    MatchOperator("=");
    ExprPtr assign = MakeExprNode();
    assign->kind = ExprKind::Assign;
    assign->line = line;
    assign->left = target;
    assign->right = ParseExpression();
    MarkAppendInPlace(assign);
    return assign;
  }
  for (const char* op : kCompoundOperators) {
    if (!IsOperator(op)) continue;
    const std::int64_t line = m_current.line;
    m_last_line = line;
    Advance();
    ExprPtr value = ParseExpression();
    ExprPtr binop = MakeExprNode();
    binop->kind = ExprKind::BinOp;
    binop->line = line;
    binop->text = std::string(op, std::char_traits<char>::length(op) - 1);
    binop->op = ScriptOpFromText(binop->text, false);
    binop->left = target;
    binop->right = value;
    CompileNumberSteps(binop.get());
    ExprPtr assign = MakeExprNode();
    assign->kind = ExprKind::Assign;
    assign->line = line;
    assign->left = target;
    assign->right = binop;
    MarkAppendInPlace(assign);
    return assign;
  }
  return target;
}

// conditional := nullish ('?' expression ':' expression)?
ExprPtr ScriptParser::ParseConditional() {
  ExprPtr condition = ParseBinaryLevel(0);
  if (!MatchOperator("?")) return condition;
  ExprPtr node = MakeExprNode();
  node->kind = ExprKind::Cond;
  node->line = m_last_line;
  node->left = condition;
  node->right = ParseExpression();
  Expect(":");
  node->list.push_back(ParseExpression());
  return node;
}

// level := next (op next)*, left-associative
ExprPtr ScriptParser::ParseBinaryLevel(int level) {
  if (level >= kBinaryLevelCount) return ParseExponent();
  ExprPtr left = ParseBinaryLevel(level + 1);
  for (;;) {
    if (m_current.kind != TokenKind::Operator || BinaryLevelOf(m_current.text) != level) return left;
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::BinOp;
    node->text = m_current.text;
    node->op = ScriptOpFromText(node->text, false);
    node->line = m_current.line;
    m_last_line = m_current.line;
    Advance();
    node->left = left;
    node->right = ParseBinaryLevel(level + 1);
    CompileNumberSteps(node.get());
    left = node;
  }
}

// exponent := unary ('**' exponent)?
ExprPtr ScriptParser::ParseExponent() {
  DepthGuard guard(this);
  ExprPtr left = ParseUnary();
  if (!IsOperator("**")) return left;
  ExprPtr node = MakeExprNode();
  node->kind = ExprKind::BinOp;
  node->text = "**";
  node->op = ScriptOp::Pow;
  node->line = m_current.line;
  m_last_line = m_current.line;
  Advance();
  node->left = left;
  node->right = ParseExponent();
  CompileNumberSteps(node.get());
  return node;
}

// unary := ('typeof' | '!' | '-' | '~' | '+' | '++' | '--') unary | postfix
ExprPtr ScriptParser::ParseUnary() {
  DepthGuard guard(this);
  auto make = [&](const char* text) {
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::Unary;
    node->text = text;
    node->op = ScriptOpFromText(text, true);
    node->line = m_last_line;
    node->left = ParseUnary();
    CompileNumberSteps(node.get());
    return node;
  };
  if (MatchKeyword("typeof")) return make("typeof");
  if (MatchOperator("!")) return make("!");
  if (MatchOperator("-")) return make("-");
  if (MatchOperator("~")) return make("~");
  if (MatchOperator("+")) return ParseUnary();
  if (MatchOperator("++")) return make("++pre");
  if (MatchOperator("--")) return make("--pre");
  return ParsePostfix();
}

// postfix := callchain ('++' | '--')?
ExprPtr ScriptParser::ParsePostfix() {
  ExprPtr e = ParseCallChain();
  const char* text = nullptr;
  if (MatchOperator("++")) {
    text = "++post";
  } else if (MatchOperator("--")) {
    text = "--post";
  } else {
    return e;
  }
  ExprPtr node = MakeExprNode();
  node->kind = ExprKind::Unary;
  node->text = text;
  node->op = ScriptOpFromText(text, true);
  node->line = m_last_line;
  node->left = e;
  return node;
}

// callchain := primary ('.' name | '?.' name | '(' args ')' | '[' expression ']')*
ExprPtr ScriptParser::ParseCallChain() {
  ExprPtr e = ParsePrimary();
  for (;;) {
    if (IsOperator(".") || IsOperator("?.")) {
      const bool optional = m_current.text == "?.";
      Advance();
      if (m_current.kind != TokenKind::Identifier && m_current.kind != TokenKind::Keyword) {
        Fail("Expected identifier after '.'");
      }
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Member;
      node->left = e;
      node->text = m_current.text;
      node->optional = optional;
      node->line = m_current.line;
      Advance();
      e = node;
    } else if (MatchOperator("(")) {
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Call;
      node->line = m_last_line;
      node->left = e;
      if (!IsOperator(")")) {
        do {
          node->list.push_back(ParseExpression());
        } while (MatchOperator(","));
      }
      Expect(")");
      e = node;
    } else if (MatchOperator("[")) {
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Index;
      node->line = m_last_line;
      node->left = e;
      node->right = ParseExpression();
      Expect("]");
      e = node;
    } else {
      return e;
    }
  }
}

ExprPtr ScriptParser::MakeFunctionLiteral(std::vector<std::string> names, StmtList body,
                                          std::int64_t line) {
  ExprPtr node = MakeExprNode();
  node->kind = ExprKind::Literal;
  node->line = line;
  std::vector<NameId> ids;
  ids.reserve(names.size());
  for (const std::string& name : names) ids.push_back(InternName(name));
  node->value.tag = ValueTag::Function;
  node->value.SetFunction(std::move(names), std::move(ids), std::move(body));
  return node;
}

ExprPtr ScriptParser::ParseArrowBody(std::vector<std::string> names, std::int64_t line) {
  StmtList body;
  if (MatchOperator("{")) {
    body = ParseBlock()->body;
  } else {
    StmtPtr ret = MakeStmtNode();
    ret->kind = StmtKind::Return;
    ret->line = line;
    ret->expr = ParseExpression();
    body.push_back(ret);
  }
  return MakeFunctionLiteral(std::move(names), std::move(body), line);
}

ExprPtr ScriptParser::ParseTemplate(const ScriptToken& token) {
  const std::int64_t line = token.line;
  auto literal = [&](const std::string& text) {
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::Literal;
    node->line = line;
    node->value = MakeString(text);
    return node;
  };
  ExprPtr result = literal(token.parts.empty() ? std::string() : token.parts[0]);
  for (std::size_t i = 1; i < token.parts.size(); ++i) {
    ExprPtr piece;
    if (i % 2 == 1) {
      ScriptParser sub(token.parts[i], m_depth);
      piece = sub.ParseExpression();
    } else {
      if (token.parts[i].empty()) continue;
      piece = literal(token.parts[i]);
    }
    ExprPtr join = MakeExprNode();
    join->kind = ExprKind::BinOp;
    join->text = "+";
    join->op = ScriptOp::Add;
    join->line = line;
    join->left = result;
    join->right = piece;
    CompileNumberSteps(join.get());
    result = join;
  }
  return result;
}

// primary := new callchain | name | name '=>' body | number | string | template
//          | regex | true | false | null | '[' list ']' | '{' props '}'
//          | '(' expression ')' | '(' names ')' '=>' body | function '(' names ')' block
ExprPtr ScriptParser::ParsePrimary() {
  DepthGuard guard(this);
  if (MatchKeyword("new")) {
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::New;
    node->line = m_last_line;
    node->left = ParseCallChain();
    return node;
  }
  switch (m_current.kind) {
    case TokenKind::Identifier: {
      const LexerSnapshot snapshot = m_lexer.SaveLexerState();
      const ScriptToken saved = m_current;
      Advance();
      if (IsOperator("=>")) {
        Advance();
        return ParseArrowBody({saved.text}, saved.line);
      }
      m_lexer.RestoreLexerState(snapshot);
      m_current = saved;
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Ident;
      node->text = m_current.text;
      node->nameId = InternName(node->text);
      node->line = m_current.line;
      Advance();
      return node;
    }
    case TokenKind::Number: {
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Literal;
      node->line = m_current.line;
      double number = 0;
      bool range = false;
      ParseNumberPrefix(m_current.text, &number, &range);
      node->value = MakeNumber(number);
      Advance();
      return node;
    }
    case TokenKind::String: {
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Literal;
      node->line = m_current.line;
      node->value = MakeString(m_current.text);
      Advance();
      return node;
    }
    case TokenKind::Keyword:
      if (m_current.text == "true" || m_current.text == "false" || m_current.text == "null") {
        ExprPtr node = MakeExprNode();
        node->kind = ExprKind::Literal;
        node->line = m_current.line;
        node->value = m_current.text == "null" ? MakeNull() : MakeBool(m_current.text == "true");
        Advance();
        return node;
      }
      break;
    case TokenKind::Template: {
      const ScriptToken token = m_current;
      ExprPtr node = ParseTemplate(token);
      Advance();
      return node;
    }
    case TokenKind::Regex: {
      ExprPtr node = MakeExprNode();
      node->kind = ExprKind::Literal;
      node->line = m_current.line;
      node->value.tag = ValueTag::RegExp;
      if (!m_current.text.empty()) node->value.MutableText() = m_current.text;
      if (!m_current.flags.empty()) node->value.MutableFlags() = m_current.flags;
      Advance();
      return node;
    }
    default:
      break;
  }
  if (MatchOperator("[")) {
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::ArrayLit;
    node->line = m_last_line;
    if (!IsOperator("]")) {
      do {
        node->list.push_back(ParseExpression());
      } while (MatchOperator(","));
    }
    Expect("]");
    return node;
  }
  if (MatchOperator("{")) {
    ExprPtr node = MakeExprNode();
    node->kind = ExprKind::ObjectLit;
    node->line = m_last_line;
    if (!IsOperator("}")) {
      do {
        if (m_current.kind != TokenKind::Identifier && m_current.kind != TokenKind::String) {
          Fail("Expected property name in object literal");
        }
        std::string key = m_current.text;
        Advance();
        Expect(":");
        node->props.emplace_back(std::move(key), ParseExpression());
      } while (MatchOperator(","));
    }
    Expect("}");
    return node;
  }
  if (MatchOperator("(")) {
    const std::int64_t line = m_last_line;
    const LexerSnapshot snapshot = m_lexer.SaveLexerState();
    const ScriptToken saved = m_current;
    std::vector<std::string> names;
    bool arrow = false;
    if (MatchOperator(")")) {
      arrow = IsOperator("=>");
    } else {
      while (m_current.kind == TokenKind::Identifier) {
        names.push_back(m_current.text);
        Advance();
        if (MatchOperator(",")) continue;
        arrow = MatchOperator(")") && IsOperator("=>");
        break;
      }
    }
    if (arrow) {
      Advance();
      return ParseArrowBody(std::move(names), line);
    }
    m_lexer.RestoreLexerState(snapshot);
    m_current = saved;
    ExprPtr e = ParseExpression();
    Expect(")");
    return e;
  }
  if (MatchKeyword("function")) {
    const std::int64_t line = m_last_line;
    std::vector<std::string> names = ParseParams();
    Expect("{");
    StmtList body = ParseBlock()->body;
    return MakeFunctionLiteral(std::move(names), std::move(body), line);
  }
  Fail("Unexpected token: " + m_current.text);
}

// block := '{' statement* '}' (the '{' already consumed)
StmtPtr ScriptParser::ParseBlock() {
  StmtPtr block = MakeStmtNode();
  block->kind = StmtKind::Block;
  block->line = m_last_line;
  for (;;) {
    if (MatchOperator("}")) return block;
    if (m_current.kind == TokenKind::End) Fail("Unterminated block");
    block->body.push_back(ParseStatement());
  }
}

// params := '(' (name (',' name)*)? ')'
std::vector<std::string> ScriptParser::ParseParams() {
  Expect("(");
  std::vector<std::string> names;
  if (!IsOperator(")")) {
    do {
      if (m_current.kind != TokenKind::Identifier) Fail("Expected parameter name");
      names.push_back(m_current.text);
      Advance();
    } while (MatchOperator(","));
  }
  Expect(")");
  return names;
}

namespace {

std::vector<NameId> IdsOf(const std::vector<std::string>& names) {
  std::vector<NameId> ids;
  ids.reserve(names.size());
  for (const std::string& name : names) ids.push_back(InternName(name));
  return ids;
}

}  // namespace

StmtPtr ScriptParser::ParseStatement() {
  DepthGuard guard(this);
  StmtPtr s = MakeStmtNode();
  if (MatchKeyword("function")) {
    s->kind = StmtKind::FunctionDecl;
    s->line = m_last_line;
    if (m_current.kind != TokenKind::Identifier) Fail("Expected function name");
    s->name = m_current.text;
    s->nameId = InternName(s->name);
    Advance();
    s->params = ParseParams();
    s->paramIds = IdsOf(s->params);
    Expect("{");
    s->body = ParseBlock()->body;
    return s;
  }
  if (MatchKeyword("class")) return ParseClass();
  if (MatchKeyword("var") || MatchKeyword("let") || MatchKeyword("const")) {
    s->kind = StmtKind::VarDecl;
    s->line = m_current.line;
    if (m_current.kind != TokenKind::Identifier) Fail("Expected identifier after var/let/const");
    s->name = m_current.text;
    s->nameId = InternName(s->name);
    Advance();
    if (MatchOperator("=")) s->initializer = ParseExpression();
    SkipSemicolon();
    return s;
  }
  if (MatchKeyword("return")) {
    s->kind = StmtKind::Return;
    s->line = m_last_line;
    if (!IsOperator(";") && !IsOperator("}")) s->expr = ParseExpression();
    SkipSemicolon();
    return s;
  }
  if (MatchKeyword("if")) {
    s->kind = StmtKind::If;
    s->line = m_last_line;
    Expect("(");
    s->expr = ParseExpression();
    Expect(")");
    s->stmt = ParseStatement();
    if (MatchKeyword("else")) s->alt = ParseStatement();
    return s;
  }
  if (MatchKeyword("while")) {
    s->kind = StmtKind::While;
    s->line = m_last_line;
    Expect("(");
    s->expr = ParseExpression();
    Expect(")");
    s->stmt = ParseStatement();
    return s;
  }
  if (MatchKeyword("do")) {
    s->kind = StmtKind::DoWhile;
    s->line = m_last_line;
    s->stmt = ParseStatement();
    if (!MatchKeyword("while")) Fail("Expected 'while'");
    Expect("(");
    s->expr = ParseExpression();
    Expect(")");
    SkipSemicolon();
    return s;
  }
  if (MatchKeyword("for")) return ParseFor();
  if (MatchKeyword("switch")) return ParseSwitch();
  if (MatchKeyword("break")) {
    s->kind = StmtKind::Break;
    s->line = m_last_line;
    SkipSemicolon();
    return s;
  }
  if (MatchKeyword("continue")) {
    s->kind = StmtKind::Continue;
    s->line = m_last_line;
    SkipSemicolon();
    return s;
  }
  if (MatchKeyword("try")) {
    s->kind = StmtKind::Try;
    s->line = m_last_line;
    Expect("{");
    s->stmt = ParseBlock();
    if (MatchKeyword("catch")) {
      if (MatchOperator("(")) {
        if (m_current.kind == TokenKind::Identifier) {
          s->catchName = m_current.text;
          s->catchNameId = InternName(s->catchName);
          Advance();
        }
        Expect(")");
      }
      Expect("{");
      s->alt = ParseBlock();
    }
    if (MatchKeyword("finally")) {
      Expect("{");
      s->finallyStmt = ParseBlock();
    }
    return s;
  }
  if (MatchKeyword("throw")) {
    s->kind = StmtKind::Throw;
    s->line = m_last_line;
    s->expr = ParseExpression();
    SkipSemicolon();
    return s;
  }
  if (MatchOperator("{")) return ParseBlock();
  s->kind = StmtKind::ExprStmt;
  s->line = m_current.line;
  s->expr = ParseExpression();
  SkipSemicolon();
  return s;
}

// class := 'class' name ('extends' name)? '{' method* '}'
StmtPtr ScriptParser::ParseClass() {
  StmtPtr s = MakeStmtNode();
  s->kind = StmtKind::ClassDecl;
  s->line = m_last_line;
  if (m_current.kind != TokenKind::Identifier) Fail("Expected class name");
  s->name = m_current.text;
  s->nameId = InternName(s->name);
  Advance();
  if (MatchKeyword("extends")) {
    if (m_current.kind != TokenKind::Identifier) Fail("Expected base class name after extends");
    s->baseName = m_current.text;
    Advance();
  }
  Expect("{");
  for (;;) {
    if (MatchOperator("}")) return s;
    if (m_current.kind == TokenKind::End) Fail("Unterminated class body");
    ScriptMethod method;
    if (MatchKeyword("function")) {
      if (m_current.kind != TokenKind::Identifier) Fail("Expected method name");
    } else if (m_current.kind != TokenKind::Identifier &&
               !(m_current.kind == TokenKind::Keyword && m_current.text == "constructor")) {
      Fail("Expected method name");
    }
    method.name = m_current.text;
    Advance();
    method.params = ParseParams();
    method.paramIds = IdsOf(method.params);
    Expect("{");
    method.body = ParseBlock()->body;
    s->methods.push_back(std::move(method));
  }
}

// for := 'for' '(' decl? name 'of' expression ')' statement
//      | 'for' '(' init? ';' expression? ';' expression? ')' statement
StmtPtr ScriptParser::ParseFor() {
  const std::int64_t line = m_last_line;
  Expect("(");
  const bool declared = MatchKeyword("var") || MatchKeyword("let") || MatchKeyword("const");
  if (m_current.kind == TokenKind::Identifier) {
    const LexerSnapshot snapshot = m_lexer.SaveLexerState();
    const ScriptToken saved = m_current;
    Advance();
    if (MatchKeyword("of")) {
      StmtPtr s = MakeStmtNode();
      s->kind = StmtKind::ForOf;
      s->line = line;
      s->name = saved.text;
      s->nameId = InternName(s->name);
      s->expr = ParseExpression();
      Expect(")");
      s->stmt = ParseStatement();
      return s;
    }
    m_lexer.RestoreLexerState(snapshot);
    m_current = saved;
  }
  StmtPtr s = MakeStmtNode();
  s->kind = StmtKind::For;
  s->line = line;
  if (!IsOperator(";")) {
    if (!declared) {
      s->init = ParseExpression();
    } else if (m_current.kind == TokenKind::Identifier) {
      ExprPtr ident = MakeExprNode();
      ident->kind = ExprKind::Ident;
      ident->text = m_current.text;
      ident->nameId = InternName(ident->text);
      ident->line = m_current.line;
      Advance();
      if (MatchOperator("=")) {
        ExprPtr assign = MakeExprNode();
        assign->kind = ExprKind::Assign;
        assign->line = m_last_line;
        assign->left = ident;
        assign->right = ParseExpression();
        s->init = assign;
      }
    }
  }
  Expect(";");
  if (!IsOperator(";")) s->expr = ParseExpression();
  if (!MatchOperator(";")) Fail("Expected ';'");
  if (!IsOperator(")")) s->update = ParseExpression();
  Expect(")");
  s->stmt = ParseStatement();
  return s;
}

// switch := 'switch' '(' expression ')' '{' (('case' expression | 'default') ':' statement*)* '}'
StmtPtr ScriptParser::ParseSwitch() {
  StmtPtr s = MakeStmtNode();
  s->kind = StmtKind::Switch;
  s->line = m_last_line;
  Expect("(");
  s->expr = ParseExpression();
  Expect(")");
  Expect("{");
  for (;;) {
    if (MatchOperator("}")) return s;
    if (m_current.kind == TokenKind::End) Fail("Unterminated switch");
    ScriptCase clause;
    if (MatchKeyword("case")) {
      clause.test = ParseExpression();
      Expect(":");
    } else if (MatchKeyword("default")) {
      Expect(":");
    } else {
      Fail("Expected 'case' or 'default' in switch");
    }
    for (;;) {
      if (IsOperator("}")) break;
      if (m_current.kind == TokenKind::Keyword &&
          (m_current.text == "case" || m_current.text == "default")) {
        break;
      }
      if (m_current.kind == TokenKind::End) Fail("Unterminated case");
      clause.body.push_back(ParseStatement());
    }
    s->cases.push_back(std::move(clause));
  }
}

namespace {

// The byte where the first statement after the last of the failing lines
// begins outside every block, the brackets of those lines left out; npos
// when none.
std::size_t NextTopLevelStatement(const std::string& text, const std::vector<std::int64_t>& failing) {
  const std::int64_t after_line = failing.back();
  ScriptLexer lexer(text);
  int depth = 0;
  bool ended = true;
  std::int64_t previous_line = 0;
  for (;;) {
    const LexerSnapshot before = lexer.SaveLexerState();
    const ScriptToken token = lexer.NextToken();
    if (token.kind == TokenKind::End) return std::string::npos;
    // A statement that starts its line; else, catch and finally go on one.
    const bool goes_on = (token.kind == TokenKind::Keyword &&
                          (token.text == "else" || token.text == "catch" || token.text == "finally")) ||
                         (token.kind == TokenKind::Operator &&
                          (token.text == "}" || token.text == ")" || token.text == "]"));
    if (depth == 0 && ended && token.line > after_line && token.line > previous_line && !goes_on) {
      return static_cast<std::size_t>(before.position);
    }
    previous_line = token.line;
    const bool counted = token.kind == TokenKind::Operator &&
                         std::find(failing.begin(), failing.end(), token.line) == failing.end();
    if (counted && (token.text == "{" || token.text == "(" || token.text == "[")) ++depth;
    if (counted && (token.text == "}" || token.text == ")" || token.text == "]") && --depth < 0) {
      return std::string::npos;
    }
    // A statement ends at ';' or '}', or without one at the end of its line
    // after a name, a value or a closing bracket.
    ended = token.kind != TokenKind::Operator || token.text == ";" || token.text == "}" || token.text == ")" ||
            token.text == "]";
  }
}

}  // namespace

std::int64_t ParseErrorLine(std::string_view error) {
  std::int64_t line = 0;
  const std::size_t digits = std::string_view("[Line ").size();
  for (std::size_t i = digits; i < error.size() && error[i] >= '0' && error[i] <= '9'; ++i) {
    if (line > 100000000) return 0;
    line = line * 10 + (error[i] - '0');
  }
  return error.rfind("[Line ", 0) == 0 ? line : 0;
}

std::vector<std::string> FurtherParseErrors(const std::string& text, std::int64_t error_line,
                                            std::size_t max_errors) {
  std::vector<std::string> found;
  std::vector<std::int64_t> failing{error_line};
  while (found.size() < max_errors && error_line > 0) {
    const std::size_t start = NextTopLevelStatement(text, failing);
    if (start == std::string::npos || start >= text.size()) break;
    // The lines before the start stay as empty lines, so the numbers hold.
    const auto lines_before = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n');
    std::string rest(static_cast<std::size_t>(lines_before), '\n');
    rest.append(text, start, std::string::npos);
    std::shared_ptr<const StmtList> program;
    std::string error;
    if (ParseScriptText(rest, &program, &error)) break;
    const std::int64_t next = ParseErrorLine(error);
    if (next <= failing.back()) break;
    found.push_back(error);
    failing.push_back(next);
  }
  return found;
}

bool ParseScriptText(const std::string& text, std::shared_ptr<const StmtList>* program,
                     std::string* error) {
  auto list = std::make_shared<StmtList>();
  ScriptParser parser(text);
  if (!parser.ParseProgram(list.get(), error)) {
    program->reset();
    return false;
  }
  *program = std::move(list);
  return true;
}

}  // namespace torvex
