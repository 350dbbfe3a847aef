// Menu texts are drawn from the menus' atlas: letters, digits, the accented
// letters of Portuguese and ! @ ? # $ % ^ * ( ) = { } , : . + - / \ < > only
// (no apostrophes or quotes), and short enough for their place on the screen.
// In-match and console texts use the bitmap fonts, which have every character.
#include "settings/lang_texts.hpp"

namespace assets {

namespace {

// The numbers run 1 to 146 without a gap, then jump to 149. lang.ini writes the language names as
// 147 and 148. checkNumbering fails the run on any gap or out-of-order number, so a new message
// must go at the end with the next number, 150. Each text passes through iniValue: an empty text
// fails the run, and a text that starts or ends with a blank, or starts with a quote, is written
// in double quotes. Entry 114 holds a file name, so each language gets its own title picture.
constexpr Message kMessages[] = {
    {1, "Aguardando jogadores", "Waiting for players"},
    // Title screen.
    {2, "Jogar", "Play"},
    {3, "Opções", "Options"},
    {4, "Sair", "Exit"},
    {5, "Carregando...", "Loading..."},
    // Options.
    {6, "Vídeo", "Video"},
    {7, "Som", "Sound"},
    {8, "Jogadores", "Players"},
    {9, "Jogo", "Game"},
    {10, "Voltar", "Back"},
    // Video options.
    {11, "Opções de vídeo", "Video options"},
    {12, "Resolução", "Resolution"},
    {13, "Cores", "Colour depth"},
    {14, "Detalhes", "Detail"},
    {15, "Exibição", "Display"},
    {16, "Baixo", "Low"},
    {17, "Médio", "Medium"},
    {18, "Alto", "High"},
    {19, "Janela", "Window"},
    {20, "Tela cheia", "Full screen"},
    // Players.
    {21, "Jogador 1", "Player 1"},
    {22, "Jogador 2", "Player 2"},
    {23, "Jogador 3", "Player 3"},
    {24, "Jogador 4", "Player 4"},
    {25, "Computador", "Computer"},
    {26, "Humano", "Human"},
    // Game options.
    {27, "Opções de jogo", "Game options"},
    {28, "Disputa da ordem", "Order contest"},
    {29, "Bolinhas", "Target marbles"},
    {30, "Não", "Off"},
    {31, "Sim", "On"},
    // Sound options.
    {32, "Opções de som", "Sound options"},
    {33, "Música", "Music"},
    {34, "Efeitos", "Sound effects"},
    // Choice of scene and rules.
    {35, "Escolha o cenário", "Choose a scene"},
    {36, "Cenário", "Scene"},
    {37, "Regras", "Rules"},
    {38, "Clássico", "Classic"},
    {39, "Papão", "Hunter"},
    // Game type, network.
    {40, "Tipo de jogo", "Game type"},
    {41, "Jogo local", "Local game"},
    {42, "Jogo em rede", "Network game"},
    {43, "Entrar em um jogo", "Join a game"},
    {44, "Criar um jogo", "Host a game"},
    {45, "Entrar", "Join"},
    {46, "Conexão direta", "Direct connect"},
    {47, "Senha", "Password"},
    {48, "OK", "OK"},
    {49, "Aguardando os outros jogadores...", "Waiting for the other players..."},
    {50, "saiu do jogo.", "has left the game."},
    {51, "Conexão perdida. Tentando reconectar...", "Connection lost. Trying to reconnect..."},
    {52, "O servidor não aceitou a reconexão.", "The host did not let you back in."},
    {53, "Não foi possível reconectar.", "Could not reconnect."},
    // Waiting room.
    {54, "Começar", "Start"},
    {55, "Sala de espera", "Waiting room"},
    {56, "Criando o jogo...", "Hosting the game..."},
    {57, "Não foi possível criar o jogo.", "Could not host the game."},
    {58, "Não foi possível criar o jogador.", "Could not create your player."},
    {59, "Jogo criado! Seu endereço é", "Game hosted! Your address is"},
    {60, "Aperte M para conversar.", "Press M to chat."},
    // Scenes: the game has the first four; the others wait for new scenes.
    {61, "Jardim", "Garden"},
    {62, "Praia", "Beach"},
    {63, "Pátio", "Courtyard"},
    {64, "Cânion", "Canyon"},
    {65, "Floresta", "Forest"},
    {66, "Deserto", "Desert"},
    {67, "Geleira", "Glacier"},
    {68, "Quintal", "Backyard"},
    {69, "Vulcão", "Volcano"},
    {70, "Caverna", "Cave"},
    // Joining and hosting.
    {71, "Conectando...", "Connecting..."},
    {72, "Não foi possível entrar no jogo.", "Could not join the game."},
    {73, "Conectado! Aguarde o início da partida.", "Connected! Waiting for the host to start."},
    {74, "Senha incorreta.", "Wrong password."},
    {75, "Este jogo já está cheio.", "This game is already full."},
    {76, "Agora você é o servidor do jogo.", "You are now hosting the game."},
    {77, "Continuar", "Continue"},
    {78, "Não foi possível anunciar o jogo.", "Could not put the game on the list."},
    {79, "Nome do jogo", "Game name"},
    {80, "Criar jogo", "Host a game"},
    {81, "Mostrar na lista", "Show on the list"},
    {82, "Sim", "Yes"},
    {83, "Não", "No"},
    {84, "Digitar endereço", "Type an address"},
    {85, "Lista da internet", "Internet list"},
    // Server list.
    {86, "Nenhum jogo encontrado.", "No open games found."},
    {87, "Nome", "Name"},
    {88, "Endereço", "Address"},
    {89, "Sim", "Yes"},
    {90, "Não", "No"},
    {91, "Atualizar", "Refresh"},
    // In the match.
    {92, "Fim da partida!", "Match over!"},
    {93, "Clique para ir ao próximo cenário", "Click to go on to the next scene"},
    {94, "Aperte Esc para voltar ao menu", "Press Esc to go back to the menu"},
    {95, "Ordem de jogada", "Order of play"},
    {96, "Clique para começar", "Click to start"},
    {97, "Dupla!", "Double!"},
    {98, "Tripla!", "Triple!"},
    {99, "Quádrupla!", "Quadruple!"},
    {100, "Fantástico!", "Fantastic!"},
    {101, "Inacreditável!", "Incredible!"},
    {102, "acertos", "hits"},
    {103, "Acertou!", "Nice hit!"},
    {104, "Jogo pausado", "Game paused"},
    {105, "Aperte Esc para sair da partida", "Press Esc to leave the match"},
    {106, "Clique para continuar jogando", "Click to keep playing"},
    // Server list download; the percentage follows 108 directly.
    {107, "Buscando a lista de jogos...", "Fetching the list of games..."},
    {108, "Recebendo a lista... ", "Receiving the list... "},
    {109, "Idioma", "Language"},
    {110, "Jogo com senha", "Password needed"},
    {111, "entrou no jogo.", "has joined the game."},
    {112, "Kamiro Vesta", "Kamiro Vesta"},
    {113, "Um jogo de bolinhas de gude", "A game of marbles"},
    // The title screen's background picture.
    {114, "titlebkg.bmp", "titlebkg2.bmp"},
    // One-line summaries of the three rule variants.
    {115, "Acerte as bolinhas", "Knock the marbles"},
    {116, "Passe pelos três anéis", "Pass the three rings"},
    {117, "Leve as bolinhas ao círculo", "Push marbles into the circle"},
    {118, "Círculo", "Circle"},
    // Tutorial, variant 1: a title, four lines, three lines.
    {119, "Clássico: acerte as bolinhas", "Classic: knock the marbles"},
    {120, "Mire com o mouse e clique para fixar a mira.", "Aim with the mouse and click to fix your aim."},
    {121, "Clique de novo quando a barra der a força certa.", "Click again when the bar shows the right power."},
    {122, "O botão direito do mouse cancela a tacada.", "The right mouse button cancels the shot."},
    {123, "Depois da tacada, a vez passa ao próximo.", "Then the next player takes a turn."},
    {124, "Cada bolinha que você acertar vale 1 ponto e", "Each marble you hit scores 1 point and leaves"},
    {125, "sai do jogo. Acertar outro jogador também vale 1.", "the field. Hitting another player scores 1 too."},
    {126, "No fim, vence quem tiver mais pontos.", "When no marbles are left, the most points wins."},
    {127, "Clique para começar a partida", "Click to start the match"},
    // Variant 2.
    {128, "Papão: passe pelos três anéis", "Hunter: pass the three rings"},
    {129, "Pare a sua bolinha dentro do anel que pulsa.", "Stop your marble inside the pulsing ring."},
    {130, "A ordem é 1, 2, 3 e depois 2 e 1 de volta.", "The order is 1, 2, 3, then back to 2 and 1."},
    {131, "Cada anel alcançado vale 1 ponto.", "Each ring you reach scores 1 point."},
    {132, "Até lá, acertar bolinhas não vale nada.", "Until then, hitting marbles scores nothing."},
    {133, "Depois do último anel você vira o papão!", "After the last ring you become the hunter!"},
    {134, "O papão ganha 1 ponto por bolinha que acertar,", "The hunter scores 1 point per marble it hits,"},
    {135, "igualzinho ao jogo Clássico.", "just as in the Classic game."},
    // Variant 3: a title, three lines, four lines.
    {136, "Círculo: leve as bolinhas ao círculo", "Circle: push the marbles into the circle"},
    {137, "Empurre as bolinhas para dentro do círculo.", "Knock the marbles into the big circle."},
    {138, "Cada uma que parar lá dentro vale 1 ponto", "Each one that stops inside scores 1 point"},
    {139, "e sai do jogo.", "and leaves the field."},
    {140, "Ganhou alguma bolinha? Você joga de novo!", "Won a marble? Then you shoot again!"},
    {141, "Senão, a vez passa para o próximo jogador.", "If not, the next player takes a turn."},
    {142, "Mire com o mouse, clique e depois clique de novo", "Aim with the mouse and click, then click again"},
    {143, "quando a barra der a força certa.", "when the bar shows the right power."},
    {144, "Tutorial", "Tutorial"},
    {145, "Não joga", "Not playing"},
    {146, "Automático", "Automatic"},
    // After the language names (147, 148): a list download that failed.
    {149, "Não foi possível acessar a lista.", "Could not reach the list of games."},
};

}  // namespace

// The span views the whole static table, so it stays valid for the program's life. makeTexts
// writes the messages in this array's order.
std::span<const Message> messages() { return kMessages; }

}  // namespace assets
